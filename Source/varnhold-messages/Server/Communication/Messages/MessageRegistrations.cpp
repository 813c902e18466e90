// The library's load-time registrations, made from the list in MessageCatalogue.def: for every
// (message class, format) pair a MessageClassRegistrator, which registers the three extensions (content
// type, encoder, decoder) and then the pair's MessageCatalogue entry, the same way an application
// registers a class of its own. All live in this one source so that they are constructed in the order of
// the list, and so that a static link that takes in the message base takes them in too (see Message.cpp).
#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/AuthenticationMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ContainerMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ErrorMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/MultipartMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ScalarMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageClassRegistrator.h"

namespace Varnhold::Server::Communication::Messages {

extern const int MessageRegistrationsAnchor;
const int MessageRegistrationsAnchor = 0;

namespace {

// Plain and value messages name their format by its id, entity messages by the format singleton; both give
// the same extension keys.
#define VARNHOLD_MESSAGE(Format, Class, TypeName, Shape)                                          \
    const MessageClassRegistrator<                                                                \
        Class, Format##MessageFormat, Extensions::Format##Class##ContentTypeExtension,            \
        Extensions::Format##Class##EncoderExtension, Extensions::Format##Class##DecoderExtension> \
        Format##Class##Registrator(Format##MessageFormat::Id, MessageShape::Shape);

#define VARNHOLD_JSON_CONTAINER_MESSAGE(Class, TypeName, Shape)                                             \
    const MessageClassRegistrator<Class, JsonMessageFormat, Extensions::Class##ContentTypeExtension,        \
                                  Extensions::Class##EncoderExtension, Extensions::Class##DecoderExtension> \
        Json##Class##Registrator(JsonMessageFormat::Id, MessageShape::Shape);

#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, Shape)                                 \
    const MessageClassRegistrator<                                                               \
        Template<::Communication::Entity, Message>, Format##MessageFormat,                       \
        Template##ContentTypeExtension<::Communication::Entity, Message, Format##MessageFormat>, \
        Template##EncoderExtension<::Communication::Entity, Message, Format##MessageFormat>,     \
        Template##DecoderExtension<::Communication::Entity, Message, Format##MessageFormat>>     \
        Format##Template##Entity##Registrator(MessageShape::Shape);

#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"

}  // namespace
}  // namespace Varnhold::Server::Communication::Messages
