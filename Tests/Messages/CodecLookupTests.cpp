// How the codec and the JSON data container find a message's extensions: they ask the message through its
// virtual GetExtension by key, so a class that answers extensions itself is heard, in place of what the
// registry holds for it, in every format and by every user of the codec (the multipart builder and
// decoder among them).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>

#include "MessageTestSupport.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using ExtensionRef = QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter>;

class FixedContentType final : public MessageContentTypeExtension {
public:
    explicit FixedContentType(const char* text) : text_(text) {}
    QX::UniString GetContentType() const override { return QX::UniString(text_); }

private:
    const char* text_;
};

// Encodes and decodes the `value` of a NumberMessage as an unsigned 32-bit number.
template <class NumberMessage>
class NumberEncoder final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        QX::OChannelX(channel, QX::GetNetworkByteOrderOProtocolX())
            .Write(static_cast<const NumberMessage&>(message).value);
    }
};
template <class NumberMessage>
class NumberDecoder final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        static_cast<NumberMessage&>(message).value =
            QX::IChannelX(channel, QX::GetNetworkByteOrderIProtocolX()).ReadUInt32();
    }
};

std::string Key(const std::type_info& kind, const char* format) {
    return BuildMessageExtensionKey(kind, format).ToStdString();
}

// A number message that registers nothing: its GetExtension answers its content type in both formats and its
// binary encoder and decoder, and leaves every other key to the registry.
class SelfDescribedMessage final : public Message {
public:
    explicit SelfDescribedMessage(unsigned int value = 0) : value(value) {}

    using Varnhold::Common::Extensible::GetExtension;
    ExtensionRef GetExtension(const QX::UniString& key) const override {
        static const std::map<std::string, ExtensionRef> answers = {
            {Key(typeid(MessageContentTypeExtension), "binary"),
             ExtensionRef(new FixedContentType("application/x-self+binary"))},
            {Key(typeid(MessageContentTypeExtension), "json"),
             ExtensionRef(new FixedContentType("application/x-self+json"))},
            {Key(typeid(MessageEncoderExtension), "binary"),
             ExtensionRef(new NumberEncoder<SelfDescribedMessage>())},
            {Key(typeid(MessageDecoderExtension), "binary"),
             ExtensionRef(new NumberDecoder<SelfDescribedMessage>())},
        };
        const auto answer = answers.find(key.ToStdString());
        return answer != answers.end() ? answer->second : Extensible::GetExtension(key);
    }

    unsigned int value;
};

// A number message with registered extensions in both formats, whose GetExtension overrides two of them:
// it answers a content type of its own in binary, and no encoder and no JSON content type at all.
class OverridingMessage final : public Message {
public:
    explicit OverridingMessage(unsigned int value = 0) : value(value) {}

    using Varnhold::Common::Extensible::GetExtension;
    ExtensionRef GetExtension(const QX::UniString& key) const override {
        static const ExtensionRef contentType(new FixedContentType("application/x-answered+binary"));
        const std::string text = key.ToStdString();
        if (text == Key(typeid(MessageContentTypeExtension), "binary")) {
            return contentType;
        }
        if (text == Key(typeid(MessageEncoderExtension), "binary") ||
            text == Key(typeid(MessageContentTypeExtension), "json")) {
            return ExtensionRef();
        }
        return Extensible::GetExtension(key);
    }

    unsigned int value;
};

class RegisteredBinaryType final : public MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override { return QX::UniString("application/x-registered+binary"); }
};
class RegisteredJsonType final : public MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override { return QX::UniString("application/x-registered+json"); }
};

const MessageExtensionRegistrator<OverridingMessage, RegisteredBinaryType, MessageContentTypeExtension>
    overridingBinaryType("binary");
const MessageExtensionRegistrator<OverridingMessage, RegisteredJsonType, MessageContentTypeExtension>
    overridingJsonType("json");
const MessageExtensionRegistrator<OverridingMessage, NumberEncoder<OverridingMessage>,
                                  MessageEncoderExtension>
    overridingEncoder("binary");
const MessageExtensionRegistrator<OverridingMessage, NumberDecoder<OverridingMessage>,
                                  MessageDecoderExtension>
    overridingDecoder("binary");

// A number message that leaves all its extensions to the registry: codecs may answer from the registry.
class PlainMessage final : public Message {
public:
    unsigned int value = 0;
};
const MessageExtensionRegistrator<PlainMessage, NumberEncoder<PlainMessage>, MessageEncoderExtension>
    plainEncoder("binary");
const MessageExtensionRegistrator<PlainMessage, NumberDecoder<PlainMessage>, MessageDecoderExtension>
    plainDecoder("binary");

// The payload of a container is the message's number.
class NumberPayloadEncoder final : public JsonDataContainerMessageEncoderExtension {
public:
    void EncodeData(JsonMessageEncoderContext& context, const Message& message) const override {
        context.GetWriter().Write(static_cast<const SelfDescribedMessage&>(message).value);
    }
};
class NumberPayloadDecoder final : public JsonDataContainerMessageDecoderExtension {
public:
    void DecodeData(const JsonMessageDecoderContext& context, Message& message) const override {
        static_cast<SelfDescribedMessage&>(message).value =
            JSON::NumberValue::Cast(context.GetValue())->GetUnsignedInt();
    }
};

std::string NotFound(const char* operation, const char* kind, const std::type_info& type) {
    return std::string("Failed to ") + operation + " message: '" + type.name() + "': message " + kind +
           " extension is not found.";
}

}  // namespace

TEST(CodecLookupTest, TheCodecUsesWhatTheMessageAnswers) {
    const SelfDescribedMessage message(0x01020304u);
    EXPECT_EQ(Binary().GetContentType(message).ToStdString(), "application/x-self+binary");
    EXPECT_EQ(Json().GetContentType(message).ToStdString(), "application/x-self+json");

    const std::string encoded = Encode(Binary(), message);
    EXPECT_EQ(encoded, Hex("01020304"));
    SelfDescribedMessage decoded;
    Decode(Binary(), encoded, decoded);
    EXPECT_EQ(decoded.value, 0x01020304u);

    // Keys that it leaves to the registry find nothing there.
    ExpectFailure(Catch([&] { Encode(Json(), message); }), "MessageCodecException",
                  NotFound("encode", "encoder", typeid(SelfDescribedMessage)), -7003);
}

TEST(CodecLookupTest, WhatTheMessageAnswersOverridesTheRegistry) {
    const OverridingMessage message(7u);
    EXPECT_EQ(Binary().GetContentType(message).ToStdString(), "application/x-answered+binary");
    ExpectFailure(Catch([&] { Json().GetContentType(message); }), "MessageCodecException",
                  NotFound("get content type of", "content type", typeid(OverridingMessage)), -7003);
    ExpectFailure(Catch([&] { Encode(Binary(), message); }), "MessageCodecException",
                  NotFound("encode", "encoder", typeid(OverridingMessage)), -7003);

    // The decoder is the registered one, which the message leaves to the registry.
    OverridingMessage decoded;
    Decode(Binary(), Hex("00000007"), decoded);
    EXPECT_EQ(decoded.value, 7u);

    // Asked again, each codec answers the same: nothing that it remembers takes the message's place.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Binary().GetContentType(message).ToStdString(), "application/x-answered+binary");
    }
}

// The registrator records whether the class answers its extensions with the registry's lookup; codecs
// answer from the registry only for such classes, and ask every other class.
TEST(CodecLookupTest, RegistrationsSayWhetherTheRegistryAnswersForTheClass) {
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    const auto key = manager.FindKey(Key(typeid(MessageEncoderExtension), "binary"));
    const auto* plain = manager.FindRegistration(typeid(PlainMessage), key);
    const auto* overriding = manager.FindRegistration(typeid(OverridingMessage), key);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(overriding, nullptr);
    EXPECT_TRUE(plain->answeredByRegistry);
    EXPECT_FALSE(overriding->answeredByRegistry);

    PlainMessage message;
    message.value = 9u;
    for (int round = 0; round < 3; ++round) {
        const std::string encoded = Encode(Binary(), message);
        EXPECT_EQ(encoded, Hex("00000009"));
        PlainMessage decoded;
        Decode(Binary(), encoded, decoded);
        EXPECT_EQ(decoded.value, 9u);
        ExpectFailure(Catch([&] { Encode(Binary(), OverridingMessage(1u)); }), "MessageCodecException",
                      NotFound("encode", "encoder", typeid(OverridingMessage)), -7003);
    }
}

TEST(CodecLookupTest, TheDataContentTypeIsWhatTheMessageAnswers) {
    EXPECT_EQ(
        JsonDataContainerMessageEncoderExtension::GetDataContentType(SelfDescribedMessage()).ToStdString(),
        "application/x-self+json");
    // The registered JSON content type is hidden by the message's answer.
    EXPECT_EQ(JsonDataContainerMessageEncoderExtension::GetDataContentType(OverridingMessage()).ToStdString(),
              "");

    const NumberPayloadEncoder encoder;
    const NumberPayloadDecoder decoder;
    QX::MemoryOBinaryChannel output;
    encoder.Encode(output, SelfDescribedMessage(7u));
    EXPECT_EQ(output.ToString(), R"({"data-content-type":"application/x-self+json","data":7})");

    SelfDescribedMessage decoded;
    QX::MemoryIBinaryChannel input(output.GetBytes());
    decoder.Decode(input, decoded);
    EXPECT_EQ(decoded.value, 7u);

    const std::string foreign = R"({"data-content-type":"application/x-registered+json","data":8})";
    QX::MemoryIBinaryChannel foreignInput(foreign);
    const Failure failure = Catch([&] { decoder.Decode(foreignInput, decoded); });
    EXPECT_EQ(failure.message, "Failed to decode message.");
    EXPECT_EQ(failure.cause,
              "Failed to parse json data container: invalid data content type found: "
              "'application/x-registered+json' expected: 'application/x-self+json'.");
    EXPECT_EQ(decoded.value, 7u);
}

TEST(CodecLookupTest, MultipartPartsAreTaggedAndCheckedWithWhatTheMessageAnswers) {
    const MultipartMessage multipart =
        MultipartMessageBuilder(Binary()).AppendMessage(SelfDescribedMessage(5u)).Build();
    ASSERT_EQ(multipart.GetParts().GetSize(), 1u);
    EXPECT_EQ(multipart.GetParts()[0]->GetContentType().ToStdString(), "application/x-self+binary");

    SelfDescribedMessage part;
    MultipartMessageDecoder(Binary()).DecodePart(multipart, 0, part);
    EXPECT_EQ(part.value, 5u);
    SelfDescribedMessage whole;
    MultipartMessageDecoder(Binary()).Decode(multipart, whole);
    EXPECT_EQ(whole.value, 5u);
}
