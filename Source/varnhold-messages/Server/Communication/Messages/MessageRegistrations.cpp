// The library's load-time registrations, made from the list in MessageCatalogue.def: three registrators
// (content type, encoder, decoder) for every (message class, format) pair. All live in this one source so
// that they are constructed in the order of the list, and so that a static link that takes in the message
// base takes them in too (see Message.cpp).
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/AuthenticationMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ContainerMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/MultipartMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ErrorMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ScalarMessageExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationResultMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"

namespace Varnhold::Server::Communication::Messages {

extern const int MessageRegistrationsAnchor;
const int MessageRegistrationsAnchor = 0;

namespace {

#define VARNHOLD_FORMAT_ID_Binary "binary"
#define VARNHOLD_FORMAT_ID_Json "json"

#define VARNHOLD_REGISTER(Format, Class, Extension, Kind, Source) \
    const MessageExtensionRegistrator<Class, Extension, Kind> Format##Kind##Class##Registrator(Source);

#define VARNHOLD_MESSAGE(Format, Class, TypeName)                                                                   \
    VARNHOLD_REGISTER(Format, Class, Extensions::Format##Class##ContentTypeExtension, MessageContentTypeExtension,   \
                      VARNHOLD_FORMAT_ID_##Format)                                                                  \
    VARNHOLD_REGISTER(Format, Class, Extensions::Format##Class##EncoderExtension, MessageEncoderExtension,           \
                      VARNHOLD_FORMAT_ID_##Format)                                                                  \
    VARNHOLD_REGISTER(Format, Class, Extensions::Format##Class##DecoderExtension, MessageDecoderExtension,           \
                      VARNHOLD_FORMAT_ID_##Format)

#define VARNHOLD_JSON_CONTAINER_MESSAGE(Class, TypeName)                                                           \
    VARNHOLD_REGISTER(Json, Class, Extensions::Class##ContentTypeExtension, MessageContentTypeExtension, "json")      \
    VARNHOLD_REGISTER(Json, Class, Extensions::Class##EncoderExtension, MessageEncoderExtension, "json")              \
    VARNHOLD_REGISTER(Json, Class, Extensions::Class##DecoderExtension, MessageDecoderExtension, "json")

#define VARNHOLD_ENTITY_REGISTER(Format, Template, Entity, Kind)                                                    \
    const MessageExtensionRegistrator<Template<::Communication::Entity, Message>,                                     \
                                      Template##Kind<::Communication::Entity, Message, Format##MessageFormat>,        \
                                      Message##Kind>                                                                \
        Format##Template##Entity##Kind##Registrator(Format##MessageFormat::GetInstance());

#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, TypeName)     \
    VARNHOLD_ENTITY_REGISTER(Format, Template, Entity, ContentTypeExtension) \
    VARNHOLD_ENTITY_REGISTER(Format, Template, Entity, EncoderExtension)     \
    VARNHOLD_ENTITY_REGISTER(Format, Template, Entity, DecoderExtension)

#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"

}  // namespace
}  // namespace Varnhold::Server::Communication::Messages
