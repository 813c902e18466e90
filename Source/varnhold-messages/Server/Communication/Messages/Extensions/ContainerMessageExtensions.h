// The extensions of the JSON data container messages: JsonDataContainerBooleanMessage (payload a bare
// boolean), JsonDataContainerServiceVersionMessage (payload the version object) and
// JsonDetailedErrorMessage (payload the error object). The envelope is written and checked by the
// JsonDataContainerMessage extension bases; these supply the payloads. A payload of the wrong JSON kind
// raises QX::NullReferenceException "Null reference.", unwrapped; decoders store only after everything was
// read. Their content-type extensions come from MessageCatalogue.def (ContentTypeExtensions.h).
#pragma once

#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageEncoderExtension.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

#define VARNHOLD_CONTAINER_EXTENSIONS(Class)                                                                \
    class VARNHOLD_EXPORT Class##EncoderExtension final : public JsonDataContainerMessageEncoderExtension { \
    public:                                                                                                 \
        void EncodeData(JsonMessageEncoderContext& context, const Message& message) const override;         \
    };                                                                                                      \
    class VARNHOLD_EXPORT Class##DecoderExtension final : public JsonDataContainerMessageDecoderExtension { \
    public:                                                                                                 \
        void DecodeData(const JsonMessageDecoderContext& context, Message& message) const override;         \
    };

VARNHOLD_CONTAINER_EXTENSIONS(JsonDataContainerBooleanMessage)
VARNHOLD_CONTAINER_EXTENSIONS(JsonDataContainerServiceVersionMessage)
VARNHOLD_CONTAINER_EXTENSIONS(JsonDetailedErrorMessage)
#undef VARNHOLD_CONTAINER_EXTENSIONS

}  // namespace Varnhold::Server::Communication::Messages::Extensions
