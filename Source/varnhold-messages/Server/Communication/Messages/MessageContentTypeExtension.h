// MessageContentTypeExtension: the kind of extension that names the content type of one (message class,
// format) pair, such as "application/vnd.kolvenmark.varnhold.boolean+binary".
#pragma once

#include <string_view>

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageContentTypeExtension : public MessageExtension {
public:
    ~MessageContentTypeExtension() override;

    // The content type; it depends only on the (class, format) pair, not on a message.
    virtual QX::UniString GetContentType() const = 0;
    // The same text as a view that lives as long as the extension, or an empty view when the extension
    // does not keep its text. Lets the library compare content types without building a string.
    virtual std::string_view GetContentTypeView() const noexcept { return {}; }

protected:
    MessageContentTypeExtension() noexcept = default;
    MessageContentTypeExtension(const MessageContentTypeExtension&) noexcept = default;
    MessageContentTypeExtension& operator=(const MessageContentTypeExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
