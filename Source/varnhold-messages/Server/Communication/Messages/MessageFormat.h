// MessageFormat: one wire form of messages, "binary" or "json".
//
// A format's id selects the extensions of the registry and a codec; its content-type suffix ends every
// content type in that format. Formats are told apart by their ids only.
//
//   auto codec = MessageCodecFactory::CreateCodec(JsonMessageFormat::GetInstance());
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/UniString.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageFormat {
public:
    virtual ~MessageFormat();

    // The text after the "+" of a content type in this format.
    virtual const QX::UniString& GetContentTypeSuffix() const = 0;
    // The format id, such as "binary".
    virtual const QX::UniString& GetId() const = 0;

protected:
    MessageFormat() noexcept = default;
    MessageFormat(const MessageFormat&) noexcept = default;
    MessageFormat& operator=(const MessageFormat&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
