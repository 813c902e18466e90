/*
 * Defines the shared JSON envelope of data container messages. The encoder writes an object
 * holding the message's own JSON content type and lets the subclass's EncodeData write "data". The
 * decoder parses the whole document, checks "data-content-type" against that same content type,
 * and hands "data" to DecodeData. Both sides take the content type from GetDataContentType, so
 * they agree on it for a given message. Each body runs inside RethrowJsonFailure, which turns JSON
 * failures into a MessageCodecException, including the ones thrown here for the envelope checks.
 */
#include <string_view>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/EscapedText.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

// Source tags name the two classes rather than this file.
constexpr const char* EncoderSource =
    "Server/Communication/Messages/JsonDataContainerMessageEncoderExtension";
constexpr const char* DecoderSource =
    "Server/Communication/Messages/JsonDataContainerMessageDecoderExtension";

}  // namespace

JsonDataContainerMessageEncoderExtension::~JsonDataContainerMessageEncoderExtension() = default;
JsonDataContainerMessageDecoderExtension::~JsonDataContainerMessageDecoderExtension() = default;

// The key is built once, on the first call, and then reused.
QX::UniString JsonDataContainerMessageEncoderExtension::GetDataContentType(const Message& message) {
    // Asked through the message's own GetExtension, so that a class that answers its extensions itself is
    // heard as the codec hears it.
    static const QX::UniString key =
        BuildMessageExtensionKey(typeid(MessageContentTypeExtension), JsonMessageFormat::Id);
    // The reference keeps the extension alive while GetContentType runs.
    const QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter> extension = message.GetExtension(key);
    // With no such extension the answer is empty. The encoder then writes "" and the decoder
    // accepts only a document whose "data-content-type" is "".
    return extension.IsNull() ? QX::UniString()
                              : static_cast<const MessageContentTypeExtension&>(*extension).GetContentType();
}

void JsonDataContainerMessageEncoderExtension::Encode(QX::OBinaryChannel& channel,
                                                      const Message& message) const {
    // "data" is named before EncodeData runs and the object is closed after it. EncodeData must
    // therefore write exactly one value in between.
    Extensions::RethrowJsonFailure("Failed to encode message.", EncoderSource, [&] {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartObject();
        writer.WriteMember("data-content-type", GetDataContentType(message));
        writer.WriteMemberName("data");
        JsonMessageEncoderContext context(writer);
        EncodeData(context, message);
        writer.WriteEndObject();
    });
}

void JsonDataContainerMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    Extensions::RethrowJsonFailure("Failed to decode message.", DecoderSource, [&] {
        // A null root raises a null reference, which is not a JSON failure and passes through
        // unwrapped.
        QX::Ref<JSON::Value, QX::Counter> root = JSON::JDOMParser().Parse(channel, false);
        if (root.IsNull()) {
            QX::ThrowNullReference(DecoderSource);
        }
        // Checked before Cast, so a non-object document fails with the "object expected" cause.
        if (root->GetType() != JSON::Value::ObjectType) {
            QX_THROW(JSON::JSONException, DecoderSource,
                     "Failed to parse json data container: object expected.");
        }
        const auto document = JSON::ObjectValue::Cast(root);
        // A view into the parsed tree, valid only while the document lives.
        std::string_view found;  // in the tree
        document->GetMandatoryMember("data-content-type", found);
        const QX::UniString expected = JsonDataContainerMessageEncoderExtension::GetDataContentType(message);
        // An exact, case-sensitive byte comparison.
        if (found != expected.ToStringView()) {
            // The found text comes from the input: shown escaped and cut short. The expected one is ours.
            throw JSON::JSONException(
                QX::UniString::Printf(
                    "Failed to parse json data container: invalid data content type found: '%T' "
                    "expected: '%T'.",
                    QX::EscapedText(found), expected.ToPrintf()),
                DecoderSource, __LINE__);
        }
        QX::Ref<JSON::Value, QX::Counter> data;
        document->GetMandatoryMember("data", data);
        // Reached only after the type matched. The message is untouched until DecodeData runs.
        DecodeData(JsonMessageDecoderContext(data), message);
    });
}

}  // namespace Varnhold::Server::Communication::Messages
