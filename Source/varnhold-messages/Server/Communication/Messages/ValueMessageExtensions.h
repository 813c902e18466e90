// The extensions of a value message (a class derived from ValueMessage<T>) in both formats, as templates:
// the library's BooleanMessage, BooleanListMessage, UnsignedInteger32Message, UnsignedInteger64Message,
// TimeMessage (binary only) and StringMessage are made of them, and so may an application's own class.
//
// Binary: the value as the typed channel writes it, in network byte order, and nothing else; a list is a
// 32-bit count followed by one byte per flag. JSON: an object with the one member "value", such as
// {"value":true}, {"value":[true,false]}, {"value":"text"} or {"value":7}. Decoders read the whole value
// before they store it, so a failed decode leaves the message as it was; a text is read into the storage
// the message has, a list into the thread's spare list that is then swapped in (SpareStorage.h), so that
// decoding again allocates nothing. The JSON extensions turn a
// failure of the JSON library into MessageCodecException (-7003) "Failed to encode <words> message." or
// "Failed to decode <words> message.", the words being the type name with blanks for hyphens; a document
// that is not an object raises QX::NullReferenceException "Null reference.", unwrapped.
//
// T is a type that BinaryValue and JsonValue below can write and read: bool, unsigned int, std::uint64_t,
// QX::UniString and QX::PagedArray<bool, 8> in both formats, int in binary; a program specialises them for
// another type. An application's value-like class takes a few lines (docs/extending.md):
//
//   class CelsiusMessage final : public ValueMessage<unsigned int> {
//   public:
//       explicit CelsiusMessage(unsigned int value = 0) : ValueMessage(value) {}
//   };
//   inline constexpr FixedText Prefix = "application/vnd.example.";
//   const ValueMessageRegistrator<CelsiusMessage, JsonMessageFormat, Prefix, "celsius"> celsiusJson;
//   // "application/vnd.example.celsius+json", {"value":21}
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/CompactObjectWriter.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/FixedText.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageClassRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/SpareStorage.h"
#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

// How one value type travels on the typed channel.
template <class T>
struct BinaryValue {
    static void Write(QX::OChannelX& channel, const T& value) { channel.Write(value); }
    static T Read(QX::IChannelX& channel) {
        T value;
        channel.Read(value);
        return value;
    }
};

template <>
struct BinaryValue<QX::PagedArray<bool, 8>> {
    static void Write(QX::OChannelX& channel, const QX::PagedArray<bool, 8>& flags) {
        channel.Write(flags.GetSize());
        for (bool flag : flags) {
            channel.Write(flag);
        }
    }
    // The list grows with the flags that arrive, never to the announced count up front.
    static QX::PagedArray<bool, 8> Read(QX::IChannelX& channel) {
        QX::PagedArray<bool, 8> flags;
        Read(channel, flags);
        return flags;
    }
    // Replaces the flags of `flags`, in the storage it has; it holds some of them when the read fails.
    VARNHOLD_EXPORT static void Read(QX::IChannelX& channel, QX::PagedArray<bool, 8>& flags);
};

// How one value type travels as the member "value" of a JSON object.
template <class T>
struct JsonValue {
    static void Write(JSON::SAJWriter& writer, const T& value) { writer.WriteMember("value", value); }
    static T Read(const JSON::ObjectValue& document) {
        T value{};
        document.GetMandatoryMember("value", value);
        return value;
    }
};

template <>
struct JsonValue<QX::PagedArray<bool, 8>> {
    static void Write(JSON::SAJWriter& writer, const QX::PagedArray<bool, 8>& flags) {
        writer.WriteStartArrayMember("value");
        for (bool flag : flags) {
            writer.Write(flag);
        }
        writer.WriteEndArray();
    }
    // An element that is not a boolean raises QX::NullReferenceException "Null reference.".
    static QX::PagedArray<bool, 8> Read(const JSON::ObjectValue& document) {
        QX::PagedArray<bool, 8> flags;
        Read(document, flags);
        return flags;
    }
    // Replaces the flags of `flags`, in the storage it has; it holds some of them when the read fails.
    VARNHOLD_EXPORT static void Read(const JSON::ObjectValue& document, QX::PagedArray<bool, 8>& flags);
};

// The type name with blanks for hyphens: "boolean-list" gives "boolean list".
template <FixedText TypeName>
constexpr auto ValueMessageWords() {
    auto words = TypeName;
    for (char& c : words.text) {
        c = c == '-' ? ' ' : c;
    }
    return words;
}

// The fixed texts of a value message's JSON extensions: the failure texts made from the type name, and the
// source tag that their exceptions record (by default this header's).
template <FixedText TypeName, FixedText Source = "Server/Communication/Messages/ValueMessageExtensions">
struct ValueMessageTexts {
    static constexpr auto EncodeFailure =
        JoinTexts<"Failed to encode ", ValueMessageWords<TypeName>(), " message.">();
    static constexpr auto DecodeFailure =
        JoinTexts<"Failed to decode ", ValueMessageWords<TypeName>(), " message.">();
    static constexpr auto SourceTag = Source;
};

// The value types that the compact JSON reader and writer take as numbers and literals.
template <class T>
inline constexpr bool IsCompactScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, unsigned int> || std::is_same_v<T, std::uint64_t>;

// The encoder and decoder of MessageT in FormatT (BinaryMessageFormat or JsonMessageFormat); Texts is a
// ValueMessageTexts, used by the JSON ones.
template <class MessageT, class FormatT, class Texts>
class ValueMessageEncoderExtension;
template <class MessageT, class FormatT, class Texts>
class ValueMessageDecoderExtension;

template <class MessageT, class Texts>
class ValueMessageEncoderExtension<MessageT, BinaryMessageFormat, Texts> final
    : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
        BinaryValue<typename MessageT::ValueType>::Write(output,
                                                         static_cast<const MessageT&>(message).GetValue());
    }
};

template <class MessageT, class Texts>
class ValueMessageDecoderExtension<MessageT, BinaryMessageFormat, Texts> final
    : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        using ValueType = typename MessageT::ValueType;
        QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
        if constexpr (std::is_same_v<ValueType, QX::UniString>) {
            input.Read(static_cast<MessageT&>(message).GetValue());  // in its storage; unchanged on failure
        } else if constexpr (std::is_same_v<ValueType, QX::PagedArray<bool, 8>>) {
            SpareStorage<ValueType>().FillAndSwap(
                static_cast<MessageT&>(message).GetValue(),
                [&](ValueType& flags) { BinaryValue<ValueType>::Read(input, flags); });
        } else {
            static_cast<MessageT&>(message).SetValue(BinaryValue<ValueType>::Read(input));
        }
    }
};

template <class MessageT, class Texts>
class ValueMessageEncoderExtension<MessageT, JsonMessageFormat, Texts> final
    : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        using ValueType = typename MessageT::ValueType;
        if constexpr (IsCompactScalar<ValueType> || std::is_same_v<ValueType, QX::UniString>) {
            // The usual document without the writer's checks (the same bytes, see the compact writer).
            JSON::CompactObjectWriter compact;
            const ValueType& value = static_cast<const MessageT&>(message).GetValue();
            if constexpr (std::is_same_v<ValueType, QX::UniString>) {
                compact.Write("value", value.ToStringView());
            } else {
                compact.Write("value", value);
            }
            if (compact.Finish(channel)) {
                return;
            }
        }
        Extensions::RethrowJsonFailure(Texts::EncodeFailure.CStr(), Texts::SourceTag.CStr(), [&] {
            JSON::SAJWriter writer(channel, false, 10);
            writer.WriteStartObject();
            JsonValue<typename MessageT::ValueType>::Write(writer,
                                                           static_cast<const MessageT&>(message).GetValue());
            writer.WriteEndObject();
        });
    }
};

template <class MessageT, class Texts>
class ValueMessageDecoderExtension<MessageT, JsonMessageFormat, Texts> final
    : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        using ValueType = typename MessageT::ValueType;
        if constexpr (std::is_same_v<ValueType, QX::UniString>) {
            // The commonest documents are read without a tree (the same result, see TryReadSingleMember).
            if (JSON::JDOMParser::TryReadSingleMember(channel, "value",
                                                      static_cast<MessageT&>(message).GetValue())) {
                return;
            }
            // Reading the member is the last step that can fail, and it sets the text only on success: the
            // text goes straight into the message, in the storage it already has.
            Extensions::RethrowJsonFailure(Texts::DecodeFailure.CStr(), Texts::SourceTag.CStr(), [&] {
                const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
                document->GetMandatoryMember("value", static_cast<MessageT&>(message).GetValue());
            });
        } else if constexpr (std::is_same_v<ValueType, QX::PagedArray<bool, 8>>) {
            SpareStorage<ValueType>().FillAndSwap(
                static_cast<MessageT&>(message).GetValue(), [&](ValueType& flags) {
                    Extensions::RethrowJsonFailure(Texts::DecodeFailure.CStr(), Texts::SourceTag.CStr(), [&] {
                        const auto document =
                            JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
                        JsonValue<ValueType>::Read(*document, flags);
                    });
                });
        } else {
            if constexpr (IsCompactScalar<ValueType>) {
                ValueType value{};
                if (JSON::JDOMParser::TryReadSingleMember(channel, "value", value)) {
                    static_cast<MessageT&>(message).SetValue(value);
                    return;
                }
            }
            auto value =
                Extensions::RethrowJsonFailure(Texts::DecodeFailure.CStr(), Texts::SourceTag.CStr(), [&] {
                    const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
                    return JsonValue<ValueType>::Read(*document);
                });
            static_cast<MessageT&>(message).SetValue(std::move(value));
        }
    }
};

// Registers the value message MessageT in FormatT at load, with the content type `Prefix` `TypeName` "+"
// suffix and the extensions above; construct one static object per format. The shape (a constructor
// argument) is MessageShape::Document for a class with a JSON format, MessageShape::Value otherwise.
template <class MessageT, class FormatT, FixedText Prefix, FixedText TypeName,
          FixedText Source = "Server/Communication/Messages/ValueMessageExtensions">
using ValueMessageRegistrator = MessageClassRegistrator<
    MessageT, FormatT, FixedContentTypeExtension<Prefix, TypeName, FormatT>,
    ValueMessageEncoderExtension<MessageT, FormatT, ValueMessageTexts<TypeName, Source>>,
    ValueMessageDecoderExtension<MessageT, FormatT, ValueMessageTexts<TypeName, Source>>>;

}  // namespace Varnhold::Server::Communication::Messages
