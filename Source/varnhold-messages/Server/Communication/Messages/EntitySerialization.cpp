#include "varnhold-messages/Server/Communication/Messages/EntitySerialization.h"

#include <utility>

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
void DecodeEntity(BinaryMessageDecoderContext& context, ::Communication::ServiceName& entity) {
    entity.Read(context.GetInputChannel());
}
void DecodeEntity(BinaryMessageDecoderContext& context, ::Communication::ServiceVersion& entity) {
    entity.Read(context.GetInputChannel());
}
void DecodeEntity(BinaryMessageDecoderContext& context, ::Communication::ServiceDescription& entity) {
    entity.Read(context.GetInputChannel());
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

void EncodeEntity(JsonMessageEncoderContext& context, const ::Communication::ServiceDescription& entity) {
    JSON::SAJWriter& writer = context.GetWriter();
    writer.WriteStartObject();
    writer.WriteMemberName("service-name");
    EncodeEntity(context, entity.GetName());
    writer.WriteMemberName("service-version");
    EncodeEntity(context, entity.GetVersion());
    writer.WriteEndObject();
}

void DecodeEntity(const JsonMessageDecoderContext& context, ::Communication::ServiceName& entity) {
    const auto object = JSON::ObjectValue::Cast(context.GetValue());
    QX::UniString name;
    object->GetMandatoryMember("service-name", name);
    entity = ::Communication::ServiceName(std::move(name));
}

void DecodeEntity(const JsonMessageDecoderContext& context, ::Communication::ServiceVersion& entity) {
    const auto object = JSON::ObjectValue::Cast(context.GetValue());
    unsigned int major = 0, minor = 0, patch = 0;
    object->GetMandatoryMember("major-version", major);
    object->GetMandatoryMember("minor-version", minor);
    object->GetMandatoryMember("patch-version", patch);
    entity = ::Communication::ServiceVersion(major, minor, patch);
}

void DecodeEntity(const JsonMessageDecoderContext& context, ::Communication::ServiceDescription& entity) {
    const auto object = JSON::ObjectValue::Cast(context.GetValue());
    QX::Ref<JSON::Value, QX::Counter> nameValue;
    QX::Ref<JSON::Value, QX::Counter> versionValue;
    object->GetMandatoryMember("service-name", nameValue);
    object->GetMandatoryMember("service-version", versionValue);
    ::Communication::ServiceName name;
    DecodeEntity(JsonMessageDecoderContext(nameValue), name);
    ::Communication::ServiceVersion version;
    DecodeEntity(JsonMessageDecoderContext(versionValue), version);
    entity = ::Communication::ServiceDescription(std::move(name), version);
}

namespace {

// The base content type of an entity: the vendor prefix and the entity's name.
template <FixedText EntityName>
QX::UniString EntityContentType() {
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
