/*
 * Supplies the payloads of three JSON data container messages: a bare boolean, a service-version
 * entity and an error object with optional details. Each encoder writes its payload through the
 * context's writer, and each decoder reads the payload value from the context. The decoders read
 * everything first and only then store into the message, so a payload that fails to read leaves
 * the message as it was.
 */
#include "varnhold-messages/Server/Communication/Messages/Extensions/ContainerMessageExtensions.h"

#include <string_view>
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
    // The payload must be a JSON boolean; the header gives QX::NullReferenceException for any
    // other kind.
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
    // Decoded into a local first, so a failure inside DecodeEntity leaves the message's earlier
    // version in place.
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
        const JsonDetailedErrorMessage::Details& details = error.GetDetails();
        writer.WriteMemberName("details");
        writer.WriteStartObject();
        writer.WriteMember("message", details.message);
        writer.WriteMember("reason", details.reason);
        // The content type and the data are written together or not at all: an empty type or a
        // null data omits both, which matches the decoder's rule that a present
        // "data-content-type" needs a "data" beside it.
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
    // Every member is read before anything is stored, as views into the tree, which lives until the end.
    std::string_view text;
    unsigned int code = 0;
    // The error message and code are mandatory; the details object is optional.
    payload->GetMandatoryMember("error-message", text);
    payload->GetMandatoryMember("error-code", code);
    QX::Ref<JSON::ObjectValue, QX::Counter> details;
    const bool hasDetails = payload->GetOptionalMember("details", details);
    std::string_view detailMessage;
    std::string_view reason;
    std::string_view dataContentType;
    QX::Ref<JSON::Value, QX::Counter> data;
    if (hasDetails) {
        details->GetMandatoryMember("message", detailMessage);
        details->GetMandatoryMember("reason", reason);
        // Only the presence of "data-content-type" decides whether "data" is read. With details
        // {"message":"m","reason":"r"}, the type stays empty and the data null, so re-encoding
        // omits both again.
        if (details->HasMember("data-content-type")) {
            details->GetMandatoryMember("data-content-type", dataContentType);
            details->GetMandatoryMember("data", data);
        }
    }
    // Stored into the storage the message has (only std::bad_alloc can interrupt this).
    auto& error = static_cast<JsonDetailedErrorMessage&>(message);
    // The details are stored in one of three ways: cleared when the payload has none, built new
    // when the message has none yet, or assigned into the existing Details so that its strings
    // reuse their storage.
    if (!hasDetails) {
        // The message holds what the payload holds: a payload without details leaves none behind, not those
        // of an earlier error decoded into the same message.
        error.ClearDetails();
    } else if (!error.HasDetails()) {
        error.SetDetails(JsonDetailedErrorMessage::Details(
            QX::UniString::FromValidUTF8(detailMessage), QX::UniString::FromValidUTF8(reason),
            QX::UniString::FromValidUTF8(dataContentType), std::move(data)));
    } else {
        JsonDetailedErrorMessage::Details& kept = error.GetDetails();
        kept.message.AssignValidUTF8(detailMessage);
        kept.reason.AssignValidUTF8(reason);
        kept.dataContentType.AssignValidUTF8(dataContentType);
        kept.data = std::move(data);
    }
    // The top-level message and code are stored last, after the details, into the text storage the
    // message already has.
    error.GetErrorMessage().AssignValidUTF8(text);
    error.SetErrorCode(code);
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
