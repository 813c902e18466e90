#include "varnhold-messages/Server/Communication/Messages/Message.h"

#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"

namespace Varnhold::Server::Communication::Messages {

// Defined beside the library's registrations. Referring to it from here makes a static link take the
// registrations in with the message base, which every program that uses a message needs.
extern const int MessageRegistrationsAnchor;
[[gnu::used]] static const int* const registrationsAnchor = &MessageRegistrationsAnchor;

Message::Message() noexcept = default;
Message::Message(const Message& other) noexcept = default;
Message& Message::operator=(const Message& other) noexcept = default;
Message::~Message() = default;

MessageExtension::~MessageExtension() = default;
MessageContentTypeExtension::~MessageContentTypeExtension() = default;
MessageEncoderExtension::~MessageEncoderExtension() = default;
MessageDecoderExtension::~MessageDecoderExtension() = default;

QX::UniString BuildMessageExtensionKey(const std::type_info& kind, const char* formatId) {
    return QX::UniString::Printf("%s+%s", kind.name(), formatId);
}

QX::UniString BuildMessageExtensionKey(const std::type_info& kind, const MessageFormat& format) {
    return QX::UniString::Printf("%s+%T", kind.name(), format.GetId().ToPrintf());
}

}  // namespace Varnhold::Server::Communication::Messages
