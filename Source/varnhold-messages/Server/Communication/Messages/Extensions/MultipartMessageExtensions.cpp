#include "varnhold-messages/Server/Communication/Messages/Extensions/MultipartMessageExtensions.h"

#include <string>
#include <string_view>
#include <utility>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/Base64Text.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/SpareStorage.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace Varnhold::Server::Communication::Messages::Extensions {
namespace {

constexpr const char* BinarySource =
    "Server/Communication/Messages/Extensions/BinaryMultipartMessageExtensions";
constexpr const char* JsonSource = "Server/Communication/Messages/Extensions/JsonMultipartMessageExtensions";
constexpr const char* JsonDecodeFailure = "Failed to decode multipart message.";

using Content = Varnhold::Commons::DataBuffer<unsigned char>;
using Parts = MultipartMessage::Parts;

// A thread keeps the parts of a decoded multipart for the next decode only while their contents hold no
// more than this, so that one large multipart does not make it hold that much memory for good.
constexpr std::size_t RetainedContentBytes = 256 * 1024;

// The part at `index` of the spare parts, to be filled in place: the one there when nothing else refers to
// it (its content type and content keep their storage), otherwise a new one. A spare part may be left
// half filled by a failed decode; only parts that were filled whole are swapped into a message.
MultipartPart& SparePart(Parts& parts, unsigned int index) {
    if (index == parts.GetSize()) {
        return *parts.Emplace(QX::MakeRef<MultipartPart, QX::Counter>());
    }
    QX::Ref<MultipartPart, QX::Counter>& part = parts.GetData()[index];
    if (part.IsNull() || part.GetCount() != 1) {
        part = QX::MakeRef<MultipartPart, QX::Counter>();
    }
    return *part;
}

// Fills the thread's spare parts with `fill` and swaps them into `message` (see SpareStorage.h); the parts
// the message held become the spare, unless they are many or their contents large.
template <class Fill>
void DecodeParts(Message& message, Fill&& fill) {
    SpareStorage<Parts> spare;
    spare.FillAndSwap(static_cast<MultipartMessage&>(message).GetParts(), std::forward<Fill>(fill));
    std::size_t held = 0;
    for (const auto& part : spare.Get()) {
        held += part.IsNull() ? 0 : part->GetContent().GetCapacity();
    }
    if (held > RetainedContentBytes) {
        Parts().Swap(spare.Get());
    }
}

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
    SpareStorage<QX::UniString> contentType;
    DecodeParts(message, [&](Parts& parts) {
        for (unsigned int i = 0; i < count; ++i) {
            input.Read(contentType.Get());
            const unsigned int size = input.ReadUInt32();
            MultipartPart& part = SparePart(parts, i);
            Content& content = part.GetContent();
            content.Clear();
            if (content.AppendFrom(channel, size) != size) {
                QX::IBinaryChannel::ThrowEndOfInput(size, content.GetSize());
            }
            part.SetContentType(contentType.Get());  // refuses an empty one
        }
        parts.SetSize(count);
    });
}

void JsonMultipartMessageEncoderExtension::Encode(QX::OBinaryChannel& channel, const Message& message) const {
    const auto& parts = static_cast<const MultipartMessage&>(message).GetParts();
    RethrowJsonFailure("Failed to encode multipart message.", JsonSource, [&] {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartObject();
        writer.WriteStartArrayMember("parts");
        Base64Text text;
        for (const auto& part : parts) {
            if (part.IsNull()) {
                continue;
            }
            const Content& content = part->GetContent();
            writer.WriteStartObject();
            writer.WriteMember("content-type", part->GetContentType());
            text.Encode(content.GetData(), content.GetSize());
            writer.WriteMember("content", text.GetText());
            writer.WriteEndObject();
        }
        writer.WriteEndArray();
        writer.WriteEndObject();
    });
}

void JsonMultipartMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    SpareStorage<QX::UniString> contentType;
    DecodeParts(message, [&](Parts& parts) {
        RethrowJsonFailure(JsonDecodeFailure, JsonSource, [&] {
            const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
            QX::Ref<JSON::ArrayValue, QX::Counter> array;
            document->GetMandatoryMember("parts", array);
            const unsigned int size = array->GetSize();
            parts.Reserve(size);  // the parts are in the parsed document already
            for (unsigned int i = 0; i < size; ++i) {
                const auto object = JSON::ObjectValue::Cast(array->Get(i));
                object->GetMandatoryMember("content-type", contentType.Get());
                std::string_view text;  // in the tree
                object->GetMandatoryMember("content", text);
                MultipartPart& part = SparePart(parts, i);
                const auto status = Varnhold::Common::Base64::DecodeInPlace(text, part.GetContent());
                if (status != Varnhold::Common::Base64::DecodeStatus::Ok) {
                    const QX::IllegalArgumentException cause(
                        QX::UniString::Printf("Invalid content of part %u: %s.", i,
                                              Varnhold::Common::Base64::Describe(status)),
                        JsonSource, __LINE__);
                    throw MessageCodecException(JsonDecodeFailure, JsonSource, __LINE__, cause, -7003);
                }
                part.SetContentType(contentType.Get());  // refuses an empty one
            }
            parts.SetSize(size);
        });
    });
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
