#include "varnhold-messages/Server/Communication/Messages/Extensions/MultipartMessageExtensions.h"

#include <string_view>
#include <utility>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace Varnhold::Server::Communication::Messages::Extensions {
namespace {

constexpr const char* BinarySource =
    "Server/Communication/Messages/Extensions/BinaryMultipartMessageExtensions";
constexpr const char* JsonSource = "Server/Communication/Messages/Extensions/JsonMultipartMessageExtensions";
constexpr const char* JsonDecodeFailure = "Failed to decode multipart message.";

using Content = Varnhold::Commons::DataBuffer<unsigned char>;

}  // namespace

void BinaryMultipartMessageEncoderExtension::Encode(QX::OBinaryChannel& channel,
                                                    const Message& message) const {
    const auto& parts = static_cast<const MultipartMessage&>(message).GetParts();
    // A count that promised a part which is not there would make the peer read what follows as that part.
    for (const auto& part : parts) {
        if (part.IsNull()) {
            QX::ThrowNullReference(BinarySource);
        }
    }
    QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
    output.Write(parts.GetSize());
    for (const auto& part : parts) {
        output.Write(part->GetContentType());
        const Content& content = part->GetContent();
        output.Write(content.GetSize());
        output.WriteBin(reinterpret_cast<const char*>(content.GetData()), content.GetSize());
    }
}

void BinaryMultipartMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
    const unsigned int count = input.ReadUInt32();
    MultipartMessage::Parts parts;
    for (unsigned int i = 0; i < count; ++i) {
        QX::UniString contentType = input.ReadString();
        Content content;
        content.ReadFrom(channel, input.ReadUInt32());
        parts.Append(QX::MakeRef<MultipartPart, QX::Counter>(std::move(contentType), std::move(content)));
    }
    static_cast<MultipartMessage&>(message).GetParts().Swap(parts);
}

void JsonMultipartMessageEncoderExtension::Encode(QX::OBinaryChannel& channel, const Message& message) const {
    const auto& parts = static_cast<const MultipartMessage&>(message).GetParts();
    RethrowJsonFailure("Failed to encode multipart message.", JsonSource, [&] {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartObject();
        writer.WriteStartArrayMember("parts");
        std::string text;
        for (const auto& part : parts) {
            if (part.IsNull()) {
                continue;
            }
            const Content& content = part->GetContent();
            Varnhold::Common::Base64::Encode(content.GetData(), content.GetSize(), text);
            writer.WriteStartObject();
            writer.WriteMember("content-type", part->GetContentType());
            // Base64 is ASCII: the text becomes the member's value as it is, without a check or a copy.
            writer.WriteMember("content", QX::UniString::FromValidUTF8(std::move(text)));
            writer.WriteEndObject();
        }
        writer.WriteEndArray();
        writer.WriteEndObject();
    });
}

void JsonMultipartMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    MultipartMessage::Parts parts;
    RethrowJsonFailure(JsonDecodeFailure, JsonSource, [&] {
        const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
        QX::Ref<JSON::ArrayValue, QX::Counter> array;
        document->GetMandatoryMember("parts", array);
        const unsigned int size = array->GetSize();
        parts.Reserve(size);  // the parts are in the parsed document already
        for (unsigned int i = 0; i < size; ++i) {
            const auto object = JSON::ObjectValue::Cast(array->Get(i));
            QX::UniString contentType;
            object->GetMandatoryMember("content-type", contentType);
            Content content;
            std::string_view text;  // in the tree
            object->GetMandatoryMember("content", text);
            const auto status = Varnhold::Common::Base64::Decode(text, content);
            if (status != Varnhold::Common::Base64::DecodeStatus::Ok) {
                const QX::IllegalArgumentException cause(
                    QX::UniString::Printf("Invalid content of part %u: %s.", i,
                                          Varnhold::Common::Base64::Describe(status)),
                    JsonSource, __LINE__);
                throw MessageCodecException(JsonDecodeFailure, JsonSource, __LINE__, cause, -7003);
            }
            parts.Append(QX::MakeRef<MultipartPart, QX::Counter>(std::move(contentType), std::move(content)));
        }
    });
    static_cast<MultipartMessage&>(message).GetParts().Swap(parts);
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
