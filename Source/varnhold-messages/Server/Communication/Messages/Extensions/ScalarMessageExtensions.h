// The binary and JSON extensions of the value messages: BooleanMessage, BooleanListMessage,
// UnsignedInteger32Message, UnsignedInteger64Message, TimeMessage (binary only) and StringMessage.
//
// Binary: the value as the typed channel writes it, in network byte order, and nothing else; a list is a
// 32-bit count followed by one byte per flag. JSON: an object with the one member "value", such as
// {"value":true}, {"value":[true,false]}, {"value":"text"} or {"value":7}. Decoders read the whole value
// before they store it, so a failed decode leaves the message as it was.
//
// Each extension class named after its message and format (for example
// Extensions::JsonStringMessageDecoderExtension) is one of the templates below.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

// The fixed texts of one value message.
template <class MessageT>
struct ValueMessageTexts;

#define VARNHOLD_VALUE_MESSAGE_TEXTS(Class, typeName, words)                                                 \
    template <>                                                                                            \
    struct ValueMessageTexts<Class> {                                                                      \
        static constexpr const char* BinaryContentType = "application/vnd.kolvenmark.varnhold." typeName "+binary"; \
        static constexpr const char* JsonContentType = "application/vnd.kolvenmark.varnhold." typeName "+json";     \
        static constexpr const char* JsonEncodeFailure = "Failed to encode " words " message.";              \
        static constexpr const char* JsonDecodeFailure = "Failed to decode " words " message.";              \
        static constexpr const char* JsonSource = "Server/Communication/Messages/Extensions/Json" #Class "Extensions"; \
    };

VARNHOLD_VALUE_MESSAGE_TEXTS(BooleanMessage, "boolean", "boolean")
VARNHOLD_VALUE_MESSAGE_TEXTS(BooleanListMessage, "boolean-list", "boolean list")
VARNHOLD_VALUE_MESSAGE_TEXTS(UnsignedInteger32Message, "unsigned-integer-32", "unsigned integer 32")
VARNHOLD_VALUE_MESSAGE_TEXTS(UnsignedInteger64Message, "unsigned-integer-64", "unsigned integer 64")
VARNHOLD_VALUE_MESSAGE_TEXTS(TimeMessage, "time", "time")
VARNHOLD_VALUE_MESSAGE_TEXTS(StringMessage, "string", "string")
#undef VARNHOLD_VALUE_MESSAGE_TEXTS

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
    VARNHOLD_EXPORT static QX::PagedArray<bool, 8> Read(QX::IChannelX& channel);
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
    VARNHOLD_EXPORT static QX::PagedArray<bool, 8> Read(const JSON::ObjectValue& document);
};

template <class MessageT>
class BinaryValueMessageContentTypeExtension final : public MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override {
        return QX::UniString::FromValidUTF8(ValueMessageTexts<MessageT>::BinaryContentType);
    }
    std::string_view GetContentTypeView() const noexcept override {
        return ValueMessageTexts<MessageT>::BinaryContentType;
    }
};

template <class MessageT>
class BinaryValueMessageEncoderExtension final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
        BinaryValue<typename MessageT::ValueType>::Write(output, static_cast<const MessageT&>(message).GetValue());
    }
};

template <class MessageT>
class BinaryValueMessageDecoderExtension final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
        static_cast<MessageT&>(message).SetValue(BinaryValue<typename MessageT::ValueType>::Read(input));
    }
};

template <class MessageT>
class JsonValueMessageContentTypeExtension final : public MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override {
        return QX::UniString::FromValidUTF8(ValueMessageTexts<MessageT>::JsonContentType);
    }
    std::string_view GetContentTypeView() const noexcept override {
        return ValueMessageTexts<MessageT>::JsonContentType;
    }
};

template <class MessageT>
class JsonValueMessageEncoderExtension final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        using Texts = ValueMessageTexts<MessageT>;
        RethrowJsonFailure(Texts::JsonEncodeFailure, Texts::JsonSource, [&] {
            JSON::SAJWriter writer(channel, false, 10);
            writer.WriteStartObject();
            JsonValue<typename MessageT::ValueType>::Write(writer, static_cast<const MessageT&>(message).GetValue());
            writer.WriteEndObject();
        });
    }
};

template <class MessageT>
class JsonValueMessageDecoderExtension final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        using Texts = ValueMessageTexts<MessageT>;
        using ValueType = typename MessageT::ValueType;
        if constexpr (std::is_same_v<ValueType, QX::UniString>) {
            // Reading the member is the last step that can fail, and it sets the text only on success: the
            // text goes straight into the message, in the storage it already has.
            RethrowJsonFailure(Texts::JsonDecodeFailure, Texts::JsonSource, [&] {
                const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
                document->GetMandatoryMember("value", static_cast<MessageT&>(message).GetValue());
            });
        } else {
            auto value = RethrowJsonFailure(Texts::JsonDecodeFailure, Texts::JsonSource, [&] {
                const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
                return JsonValue<ValueType>::Read(*document);
            });
            static_cast<MessageT&>(message).SetValue(std::move(value));
        }
    }
};

#define VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Format, Class)                                              \
    using Format##Class##ContentTypeExtension = Format##ValueMessageContentTypeExtension<Class>;      \
    using Format##Class##EncoderExtension = Format##ValueMessageEncoderExtension<Class>;              \
    using Format##Class##DecoderExtension = Format##ValueMessageDecoderExtension<Class>;

VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Binary, BooleanMessage)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Binary, BooleanListMessage)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Binary, UnsignedInteger32Message)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Binary, UnsignedInteger64Message)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Binary, TimeMessage)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Binary, StringMessage)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Json, BooleanMessage)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Json, BooleanListMessage)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Json, UnsignedInteger32Message)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Json, UnsignedInteger64Message)
VARNHOLD_VALUE_MESSAGE_EXTENSIONS(Json, StringMessage)
#undef VARNHOLD_VALUE_MESSAGE_EXTENSIONS

}  // namespace Varnhold::Server::Communication::Messages::Extensions
