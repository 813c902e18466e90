// MessageContentTypeExtension: the kind of extension that names the content type of one (message class,
// format) pair, such as "application/vnd.kolvenmark.varnhold.boolean+binary".
#pragma once

#include "QX/UniString.h"
#include "Server/Communication/Messages/MessageExtension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageContentTypeExtension : public MessageExtension {
public:
    ~MessageContentTypeExtension() override;

    // The content type; it depends only on the (class, format) pair, not on a message.
    virtual QX::UniString GetContentType() const = 0;

protected:
    MessageContentTypeExtension() noexcept = default;
    MessageContentTypeExtension(const MessageContentTypeExtension&) noexcept = default;
    MessageContentTypeExtension& operator=(const MessageContentTypeExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
