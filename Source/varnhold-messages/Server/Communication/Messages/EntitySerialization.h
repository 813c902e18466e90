// The readers and writers of the service-description entities, overloaded on the context (binary or
// JSON) and the entity type, and the entities' base content types.
//
// Binary: the entity's own Write and Read on the typed channel. JSON: a service name is
// {"service-name":"..."}; a version is {"major-version":1,"minor-version":2,"patch-version":3}; a
// description is {"service-name":{"service-name":"..."},"service-version":{...}} (the name sits one object
// deeper than the version). DecodeEntity stores only when everything was read, so a failed decode leaves the
// entity unchanged; DecodeEntityInPlace reads straight into the entity's own storage (reusing the storage of
// its strings) and may leave it partly overwritten when it fails, for a decoder that fills scratch storage
// (see SpareStorage.h); with a JSON::CompactReader it reads the entity's JSON as the encoder writes it,
// straight from the channel, and answers false when the text is not of that form (nothing is consumed, the
// entity may be partly overwritten, and the caller parses the document). EncodeCompactEntity writes a flat
// entity's document (JSON::CompactObjectWriter) or answers false having written nothing. A JSON value of the
// wrong kind raises QX::NullReferenceException "Null reference."; a missing or mistyped member raises
// JSON::JSONException.
//
//   BinaryMessageEncoderContext context(typedChannel);
//   EncodeEntity(context, Communication::ServiceName("directory"));
#pragma once

#include "varnhold-messages/Communication/ServiceDescription.h"
#include "varnhold-messages/Communication/ServiceName.h"
#include "varnhold-messages/Communication/ServiceVersion.h"
#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageDecoderContext.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageEncoderContext.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageDecoderContext.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageEncoderContext.h"

namespace Varnhold::Server::Communication::Messages {

#define VARNHOLD_ENTITY_SERIALISERS(Entity)                                                                 \
    VARNHOLD_EXPORT void EncodeEntity(BinaryMessageEncoderContext& context,                                 \
                                      const ::Communication::Entity& entity);                               \
    VARNHOLD_EXPORT void DecodeEntity(BinaryMessageDecoderContext& context,                                 \
                                      ::Communication::Entity& entity);                                     \
    VARNHOLD_EXPORT void DecodeEntityInPlace(BinaryMessageDecoderContext& context,                          \
                                             ::Communication::Entity& entity);                              \
    VARNHOLD_EXPORT void EncodeEntity(JsonMessageEncoderContext& context,                                   \
                                      const ::Communication::Entity& entity);                               \
    VARNHOLD_EXPORT void DecodeEntity(const JsonMessageDecoderContext& context,                             \
                                      ::Communication::Entity& entity);                                     \
    VARNHOLD_EXPORT void DecodeEntityInPlace(const JsonMessageDecoderContext& context,                      \
                                             ::Communication::Entity& entity);                              \
    VARNHOLD_EXPORT bool DecodeEntityInPlace(JSON::CompactReader& reader, ::Communication::Entity& entity); \
    VARNHOLD_EXPORT bool EncodeCompactEntity(QX::OBinaryChannel& channel,                                   \
                                             const ::Communication::Entity& entity);                        \
    VARNHOLD_EXPORT QX::UniString GetEntityContentType(const ::Communication::Entity& entity);

VARNHOLD_ENTITY_SERIALISERS(ServiceName)
VARNHOLD_ENTITY_SERIALISERS(ServiceVersion)
VARNHOLD_ENTITY_SERIALISERS(ServiceDescription)
#undef VARNHOLD_ENTITY_SERIALISERS

}  // namespace Varnhold::Server::Communication::Messages
