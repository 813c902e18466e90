// Catalogue: every (message class, format) pair that varnhold-msg knows: a thin layer over the library's
// MessageCatalogue, whose entries are made from MessageCatalogue.def, so that a class added to the
// library's list is known to the tool without a change to it.
//
// Each entry names the content type, the C++ class, the format and the shape of the library's entry, how
// to make a message (the library's entry does) and how to read or write its JSON form (JsonForm, chosen by
// the shape). A content type typed on the command line is found from its full text or from its short form
// after the vendor prefix, case-insensitively and with any parameters after ';' ignored; one that comes
// from a payload only from its exact full text, through the library's own lookup, as a receiver using the
// library compares it:
//
//   const Catalogue::Entry* entry = Catalogue::GetInstance().Find("Boolean+Binary; charset=x");
//   std::unique_ptr<Messages::Message> message = entry->Create();
//   Catalogue::GetInstance().FindExact("boolean+binary");    // null: a receiver refuses it
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"

namespace VarnholdMsg {

namespace Messages = Varnhold::Server::Communication::Messages;

class Catalogue final {
public:
    // The text before every content type of the library; the rest is the short form, such as
    // "boolean+binary".
    static constexpr std::string_view VendorPrefix = Messages::VendorContentTypePrefix.View();
    // The most close matches that Suggest answers.
    static constexpr std::size_t MaxSuggestions = 6;

    struct Entry {
        QX::UniString contentType;
        std::string className;
        const Messages::MessageFormat* format = nullptr;
        std::unique_ptr<Messages::Message> (*create)() = nullptr;
        void (*writeJsonForm)(const Messages::Message& message, QX::OBinaryChannel& output) = nullptr;
        void (*readJsonForm)(QX::IBinaryChannel& input, Messages::Message& message) = nullptr;
        bool jsonFormIsJson = true;
        // How the class is shown: Multipart for the class that `decode --expand` takes apart, Bytes for
        // the raw payloads that pass through the tool as streams.
        Messages::MessageShape shape = Messages::MessageShape::Document;
        // The library's entry of the pair, which the entry is made from.
        const Messages::MessageCatalogue::Entry* library = nullptr;

        std::unique_ptr<Messages::Message> Create() const { return create(); }
        // The content type without the vendor prefix.
        std::string_view GetShortForm() const;
    };

    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // The catalogue of the process, made on first use from the library's entries.
    static const Catalogue& GetInstance();

    // The entries in the order of MessageCatalogue.def (the library's order of registration).
    const std::vector<Entry>& GetEntries() const noexcept { return entries_; }

    // The entry of `contentType` as typed on the command line (full or short form, any case, parameters
    // ignored), or null when there is none.
    [[nodiscard]] const Entry* Find(std::string_view contentType) const;

    // The entry whose content type is `contentType` byte for byte (MessageCatalogue::Find), or null when
    // there is none. For content types read from a payload, which a receiver compares exactly.
    [[nodiscard]] const Entry* FindExact(std::string_view contentType) const;

    // The entries whose short forms are close to `contentType`: a few edits away, or sharing the type
    // name as a substring; the closest first, at most MaxSuggestions.
    [[nodiscard]] std::vector<const Entry*> Suggest(std::string_view contentType) const;

    // `contentType` reduced for comparison: parameters after ';' and surrounding blanks removed, ASCII
    // letters lowered, the vendor prefix removed.
    static std::string Normalize(std::string_view contentType);

private:
    Catalogue();

    std::vector<Entry> entries_;
};

}  // namespace VarnholdMsg
