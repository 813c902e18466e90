#include "varnhold-messages/Server/Communication/Messages/Extensions/ContainerMessageExtensions.h"

#include <utility>

#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/Server/Communication/Messages/EntitySerialization.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

void JsonDataContainerBooleanMessageEncoderExtension::EncodeData(JsonMessageEncoderContext& context,
                                                                 const Message& message) const {
    context.GetWriter().Write(static_cast<const JsonDataContainerBooleanMessage&>(message).GetValue());
}

void JsonDataContainerBooleanMessageDecoderExtension::DecodeData(const JsonMessageDecoderContext& context,
                                                                 Message& message) const {
    const bool value = JSON::BoolValue::Cast(context.GetValue())->Get();
    static_cast<JsonDataContainerBooleanMessage&>(message).SetValue(value);
}

// The version payload has the JSON form of a service-version entity.
void JsonDataContainerServiceVersionMessageEncoderExtension::EncodeData(JsonMessageEncoderContext& context,
                                                                        const Message& message) const {
    EncodeEntity(context, static_cast<const JsonDataContainerServiceVersionMessage&>(message).GetValue());
}

void JsonDataContainerServiceVersionMessageDecoderExtension::DecodeData(
    const JsonMessageDecoderContext& context, Message& message) const {
    ::Communication::ServiceVersion version;
    DecodeEntity(context, version);
    static_cast<JsonDataContainerServiceVersionMessage&>(message).SetValue(version);
}

void JsonDetailedErrorMessageEncoderExtension::EncodeData(JsonMessageEncoderContext& context,
                                                          const Message& message) const {
    const auto& error = static_cast<const JsonDetailedErrorMessage&>(message);
    JSON::SAJWriter& writer = context.GetWriter();
    writer.WriteStartObject();
    writer.WriteMember("error-message", error.GetErrorMessage());
    writer.WriteMember("error-code", error.GetErrorCode());
    if (error.HasDetails()) {
        const JsonDetailedErrorMessage::Details details = error.GetDetails();
        writer.WriteMemberName("details");
        writer.WriteStartObject();
        writer.WriteMember("message", details.message);
        writer.WriteMember("reason", details.reason);
        if (!details.dataContentType.IsEmpty() && !details.data.IsNull()) {
            writer.WriteMember("data-content-type", details.dataContentType);
            writer.WriteMember("data", details.data);
        }
        writer.WriteEndObject();
    }
    writer.WriteEndObject();
}

void JsonDetailedErrorMessageDecoderExtension::DecodeData(const JsonMessageDecoderContext& context,
                                                          Message& message) const {
    const auto payload = JSON::ObjectValue::Cast(context.GetValue());
    QX::UniString text;
    unsigned int code = 0;
    payload->GetMandatoryMember("error-message", text);
    payload->GetMandatoryMember("error-code", code);
    auto& error = static_cast<JsonDetailedErrorMessage&>(message);
    QX::Ref<JSON::ObjectValue, QX::Counter> details;
    if (payload->GetOptionalMember("details", details)) {
        QX::UniString detailMessage;
        QX::UniString reason;
        details->GetMandatoryMember("message", detailMessage);
        details->GetMandatoryMember("reason", reason);
        QX::UniString dataContentType;
        QX::Ref<JSON::Value, QX::Counter> data;
        if (details->HasMember("data-content-type")) {
            details->GetMandatoryMember("data-content-type", dataContentType);
            details->GetMandatoryMember("data", data);
        }
        error.SetDetails(JsonDetailedErrorMessage::Details(std::move(detailMessage), std::move(reason),
                                                           std::move(dataContentType), std::move(data)));
    } else {
        // Everything has been read: the message holds what the payload holds, and a payload without
        // details leaves none behind, not those of an earlier error decoded into the same message.
        error.ClearDetails();
    }
    error.SetErrorMessage(std::move(text));
    error.SetErrorCode(code);
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
