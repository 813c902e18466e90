/*
 * Implements the encoders and decoders declared in the header for each entity: the binary context,
 * the JSON tree context, the compact JSON reader and writer, and each entity's base content type.
 * Binary functions hand off to the entity's own Write and Read. JSON encoders write one object per
 * entity and nest the name object inside a description. The compact reader functions accept only
 * the member order the encoders write, and a false answer sends the caller back to the tree
 * parser. DecodeEntity wraps DecodeEntityInPlace around a fresh value and then swaps it in.
 */
#include "varnhold-messages/Server/Communication/Messages/EntitySerialization.h"

#include <utility>

#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/JSON/CompactObjectWriter.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/FixedText.h"

namespace Varnhold::Server::Communication::Messages {

void EncodeEntity(BinaryMessageEncoderContext& context, const ::Communication::ServiceName& entity) {
    entity.Write(context.GetOutputChannel());
}
void EncodeEntity(BinaryMessageEncoderContext& context, const ::Communication::ServiceVersion& entity) {
    entity.Write(context.GetOutputChannel());
}
void EncodeEntity(BinaryMessageEncoderContext& context, const ::Communication::ServiceDescription& entity) {
    entity.Write(context.GetOutputChannel());
}
// Read overwrites the entity's own storage, so a failure part-way may leave it changed, as the
// in-place contract allows.
void DecodeEntityInPlace(BinaryMessageDecoderContext& context, ::Communication::ServiceName& entity) {
    entity.Read(context.GetInputChannel());
}
void DecodeEntityInPlace(BinaryMessageDecoderContext& context, ::Communication::ServiceVersion& entity) {
    entity.Read(context.GetInputChannel());
}
void DecodeEntityInPlace(BinaryMessageDecoderContext& context, ::Communication::ServiceDescription& entity) {
    // The parts one after the other, each into its own storage (Read would read the name aside first).
    entity.GetName().Read(context.GetInputChannel());
    // If this read fails, the name already holds its new value and the entity is left
    // half-updated.
    entity.GetVersion().Read(context.GetInputChannel());
}

void EncodeEntity(JsonMessageEncoderContext& context, const ::Communication::ServiceName& entity) {
    JSON::SAJWriter& writer = context.GetWriter();
    writer.WriteStartObject();
    writer.WriteMember("service-name", entity.GetName());
    writer.WriteEndObject();
}

void EncodeEntity(JsonMessageEncoderContext& context, const ::Communication::ServiceVersion& entity) {
    JSON::SAJWriter& writer = context.GetWriter();
    writer.WriteStartObject();
    writer.WriteMember("major-version", entity.GetMajorVersion());
    writer.WriteMember("minor-version", entity.GetMinorVersion());
    writer.WriteMember("patch-version", entity.GetPatchVersion());
    writer.WriteEndObject();
}

// The name goes through the ServiceName encoder, so it lands as a nested object:
// {"service-name":{"service-name":"x"},"service-version":{...}}.
void EncodeEntity(JsonMessageEncoderContext& context, const ::Communication::ServiceDescription& entity) {
    JSON::SAJWriter& writer = context.GetWriter();
    writer.WriteStartObject();
    writer.WriteMemberName("service-name");
    EncodeEntity(context, entity.GetName());
    writer.WriteMemberName("service-version");
    EncodeEntity(context, entity.GetVersion());
    writer.WriteEndObject();
}

void DecodeEntityInPlace(const JsonMessageDecoderContext& context, ::Communication::ServiceName& entity) {
    // The name is set only when the member was read, so this one also leaves the entity unchanged.
    JSON::ObjectValue::Cast(context.GetValue())->GetMandatoryMember("service-name", entity.GetName());
}

void DecodeEntityInPlace(const JsonMessageDecoderContext& context, ::Communication::ServiceVersion& entity) {
    // Members are read into locals and stored together at the end, so a missing or mistyped member
    // throws before the entity is touched.
    const auto object = JSON::ObjectValue::Cast(context.GetValue());
    unsigned int major = 0, minor = 0, patch = 0;
    object->GetMandatoryMember("major-version", major);
    object->GetMandatoryMember("minor-version", minor);
    object->GetMandatoryMember("patch-version", patch);
    entity = ::Communication::ServiceVersion(major, minor, patch);
}

void DecodeEntityInPlace(const JsonMessageDecoderContext& context,
                         ::Communication::ServiceDescription& entity) {
    const auto object = JSON::ObjectValue::Cast(context.GetValue());
    QX::Ref<JSON::Value, QX::Counter> nameValue;
    QX::Ref<JSON::Value, QX::Counter> versionValue;
    // Both members are fetched before either part is decoded, so a missing one fails before any
    // write. A value of the wrong kind for the version can still fail after the name has been
    // stored.
    object->GetMandatoryMember("service-name", nameValue);
    object->GetMandatoryMember("service-version", versionValue);
    DecodeEntityInPlace(JsonMessageDecoderContext(nameValue), entity.GetName());
    DecodeEntityInPlace(JsonMessageDecoderContext(versionValue), entity.GetVersion());
}

// Accepts only an object with a single "service-name" string member. Any false return tells the
// caller to parse the document instead, and the entity is written only after the whole object
// matched.
bool DecodeEntityInPlace(JSON::CompactReader& reader, ::Communication::ServiceName& entity) {
    std::string_view name;
    if (!reader.BeginObject() || !reader.Member("service-name") || !reader.Read(name) ||
        !reader.EndObject()) {
        return false;
    }
    entity.GetName().AssignValidUTF8(name);  // ASCII
    return true;
}

// Members must come in the order the encoder writes them. For example,
// {"minor-version":2,"major-version":1,...} fails at the first Member call and returns false with
// the entity untouched.
bool DecodeEntityInPlace(JSON::CompactReader& reader, ::Communication::ServiceVersion& entity) {
    unsigned int major = 0, minor = 0, patch = 0;
    if (!reader.BeginObject() || !reader.Member("major-version") || !reader.Read(major) ||
        !reader.Member("minor-version") || !reader.Read(minor) || !reader.Member("patch-version") ||
        !reader.Read(patch) || !reader.EndObject()) {
        return false;
    }
    entity = ::Communication::ServiceVersion(major, minor, patch);
    return true;
}

bool DecodeEntityInPlace(JSON::CompactReader& reader, ::Communication::ServiceDescription& entity) {
    // Stops at the first mismatch. If the version part fails, the name has already been replaced,
    // which the in-place contract allows.
    return reader.BeginObject() && reader.Member("service-name") &&
           DecodeEntityInPlace(reader, entity.GetName()) && reader.Member("service-version") &&
           DecodeEntityInPlace(reader, entity.GetVersion()) && reader.EndObject();
}

// The result of Finish is passed on, and a false answer makes the JSON message encoder fall back
// to SAJWriter.
bool EncodeCompactEntity(QX::OBinaryChannel& channel, const ::Communication::ServiceName& entity) {
    JSON::CompactObjectWriter writer;
    writer.Write("service-name", entity.GetName().ToStringView());
    return writer.Finish(channel);
}

bool EncodeCompactEntity(QX::OBinaryChannel& channel, const ::Communication::ServiceVersion& entity) {
    JSON::CompactObjectWriter writer;
    writer.Write("major-version", entity.GetMajorVersion());
    writer.Write("minor-version", entity.GetMinorVersion());
    writer.Write("patch-version", entity.GetPatchVersion());
    return writer.Finish(channel);
}

bool EncodeCompactEntity(QX::OBinaryChannel&, const ::Communication::ServiceDescription&) {
    return false;  // its members are objects: the writer writes it
}

// Reading aside and storing only at the end: the entity is unchanged when the decode fails.
#define VARNHOLD_DECODE_ENTITY_ASIDE(Context, Entity)                      \
    void DecodeEntity(Context& context, ::Communication::Entity& entity) { \
        ::Communication::Entity value;                                     \
        DecodeEntityInPlace(context, value);                               \
        entity.Swap(value);                                                \
    }
// Defines one DecodeEntity per context and entity, with the JSON context const to match the
// declarations. Swap exchanges the new value with the old one, which the local then destroys.
VARNHOLD_DECODE_ENTITY_ASIDE(BinaryMessageDecoderContext, ServiceName)
VARNHOLD_DECODE_ENTITY_ASIDE(BinaryMessageDecoderContext, ServiceVersion)
VARNHOLD_DECODE_ENTITY_ASIDE(BinaryMessageDecoderContext, ServiceDescription)
VARNHOLD_DECODE_ENTITY_ASIDE(const JsonMessageDecoderContext, ServiceName)
VARNHOLD_DECODE_ENTITY_ASIDE(const JsonMessageDecoderContext, ServiceVersion)
VARNHOLD_DECODE_ENTITY_ASIDE(const JsonMessageDecoderContext, ServiceDescription)
#undef VARNHOLD_DECODE_ENTITY_ASIDE

namespace {

// The base content type of an entity: the vendor prefix and the entity's name.
template <FixedText EntityName>
QX::UniString EntityContentType() {
    // Joined once at compile time per entity name, e.g. the vendor prefix followed by
    // service-name. Each call builds a new UniString from that text.
    static constexpr auto Text = JoinTexts<VendorContentTypePrefix, EntityName>();
    return QX::UniString::FromValidUTF8(Text.View());
}

}  // namespace

QX::UniString GetEntityContentType(const ::Communication::ServiceName&) {
    return EntityContentType<"service-name">();
}
QX::UniString GetEntityContentType(const ::Communication::ServiceVersion&) {
    return EntityContentType<"service-version">();
}
QX::UniString GetEntityContentType(const ::Communication::ServiceDescription&) {
    return EntityContentType<"service-description">();
}

}  // namespace Varnhold::Server::Communication::Messages
