// Base64Text: the Base64 text of some bytes as a member value for a JSON writer, made in storage that the
// calling thread keeps between messages (see SpareStorage.h), so that encoding one message after another
// allocates nothing for it; a long text is not kept after the object ends (SpareStorage::Trim).
//
//   Base64Text ticket;
//   ticket.Encode(data, size);
//   writer.WriteMember("ticket", ticket.GetText());
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/SpareStorage.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

class Base64Text final {
public:
    Base64Text() = default;
    Base64Text(const Base64Text&) = delete;
    Base64Text& operator=(const Base64Text&) = delete;
    ~Base64Text() {
        bytes_.Trim();
        text_.Trim();
    }

    // The text of `size` bytes at `data`, valid until the next call or the end of the object. Throws what
    // Base64::Encode throws.
    std::string_view Encode(const unsigned char* data, std::size_t size) {
        Varnhold::Common::Base64::Encode(data, size, bytes_.Get());
        return bytes_.Get();
    }
    // The text of the last Encode as a QX::UniString, for SAJWriter.
    const QX::UniString& GetText() {
        text_.Get().AssignValidUTF8(bytes_.Get());  // Base64 is ASCII
        return text_.Get();
    }

private:
    SpareStorage<std::string> bytes_;
    SpareStorage<QX::UniString> text_;
};

}  // namespace Varnhold::Server::Communication::Messages::Extensions
