// The codec core: formats, extension keys and registration, the codec's dispatch and its errors, the codec
// exception and the protocol vocabulary. A message class of the test program stands in for the library's
// own, which also shows that a class outside the library finds extensions registered for it.
#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>

#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorReasons.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MessageHeaders.h"
#include "varnhold-messages/Server/Communication/Messages/MessageParameters.h"
#include "varnhold-messages/Server/Communication/Messages/ResponseIdentifiers.h"

namespace Messages = Varnhold::Server::Communication::Messages;
using Messages::BinaryMessageFormat;
using Messages::JsonMessageFormat;
using Messages::Message;
using Messages::MessageCodecException;
using Messages::MessageCodecFactory;

namespace {

// A number message registered by this program: binary by format id, JSON content type only, by singleton.
class ProbeMessage final : public Message {
public:
    // The default value of zero is what the missing-extension test checks is still there after a
    // decode that must not run. The value_ field is public so that the probe encoder and decoder
    // can reach it through a cast.
    explicit ProbeMessage(unsigned int value = 0) : value_(value) {}
    unsigned int value_;
};

// Registered under the binary format by its id text, so the binary codec reports this string as
// the probe's content type.
class ProbeContentType final : public Messages::MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override { return QX::UniString("application/x-probe+binary"); }
};
// Registered by the JSON singleton. It is the probe's only JSON extension, so a JSON codec can
// name the probe's content type but has no encoder or decoder for it.
class ProbeJsonContentType final : public Messages::MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override { return QX::UniString("application/x-probe+json"); }
};
class ProbeEncoder final : public Messages::MessageEncoderExtension {
public:
    // The static_cast holds because this object is registered only under ProbeMessage. Writing in
    // network byte order makes 0x01020304 come out as the bytes 01 02 03 04 whatever the host's
    // order is.
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        QX::OChannelX(channel, QX::GetNetworkByteOrderOProtocolX())
            .Write(static_cast<const ProbeMessage&>(message).value_);
    }
};
class ProbeDecoder final : public Messages::MessageDecoderExtension {
public:
    // Reads four bytes in network byte order and overwrites value_, which mirrors the encoder so
    // that a round trip gives back the same number.
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        static_cast<ProbeMessage&>(message).value_ =
            QX::IChannelX(channel, QX::GetNetworkByteOrderIProtocolX()).ReadUInt32();
    }
};

// A message class with no registration at all.
class UnregisteredMessage final : public Message {};

// These registrators are namespace-scope constants, so they are built during static
// initialisation, before any test looks them up. Registering the encoder by id text and the
// decoder by singleton lets the registry test check that both forms meet at one key.
const Messages::MessageExtensionRegistrator<ProbeMessage, ProbeContentType,
                                            Messages::MessageContentTypeExtension>
    probeContentType("binary");
const Messages::MessageExtensionRegistrator<ProbeMessage, ProbeEncoder, Messages::MessageEncoderExtension>
    probeEncoder("binary");
const Messages::MessageExtensionRegistrator<ProbeMessage, ProbeDecoder, Messages::MessageDecoderExtension>
    probeDecoder(BinaryMessageFormat::GetInstance());
const Messages::MessageExtensionRegistrator<ProbeMessage, ProbeJsonContentType,
                                            Messages::MessageContentTypeExtension>
    probeJsonContentType(JsonMessageFormat::GetInstance());

// Returns the caught exception by value. If nothing is thrown, it records a failure and returns a
// default exception, so the caller's expectations still run and fail on its fields. Exceptions of
// other types propagate and fail the test.
template <class Call>
MessageCodecException CatchCodecException(Call call) {
    try {
        call();
    } catch (const MessageCodecException& e) {
        return e;
    }
    // ADD_FAILURE is used because FAIL expands to a bare return, which cannot compile in a
    // function that returns MessageCodecException.
    ADD_FAILURE() << "no MessageCodecException";
    return MessageCodecException();
}

}  // namespace

// Taking the address twice shows that GetInstance hands out one shared object. The copy at the end
// shows that copying a format keeps both its id and its suffix.
TEST(MessageFormatTest, SingletonsAnswerTheirIdAndSuffix) {
    EXPECT_EQ(&BinaryMessageFormat::GetInstance(), &BinaryMessageFormat::GetInstance());
    EXPECT_EQ(&JsonMessageFormat::GetInstance(), &JsonMessageFormat::GetInstance());
    EXPECT_EQ(BinaryMessageFormat::GetInstance().GetId(), "binary");
    EXPECT_EQ(BinaryMessageFormat::GetInstance().GetContentTypeSuffix(), "binary");
    EXPECT_EQ(JsonMessageFormat::GetInstance().GetId(), "json");
    EXPECT_EQ(JsonMessageFormat::GetInstance().GetContentTypeSuffix(), "json");
    const JsonMessageFormat copy(JsonMessageFormat::GetInstance());
    EXPECT_EQ(copy.GetId(), "json");
    EXPECT_EQ(copy.GetContentTypeSuffix(), "json");
}

// The last expectation pins the key layout: the extension kind's type name, then "+", then the
// format id. For example, the decoder kind with "json" gives that type's name followed by "+json".
// SCOPED_TRACE tags each failure with the kind being checked.
TEST(ExtensionKeyTest, IdTextAndSingletonGiveTheSameKey) {
    for (const std::type_info* kind :
         {&typeid(Messages::MessageContentTypeExtension), &typeid(Messages::MessageEncoderExtension),
          &typeid(Messages::MessageDecoderExtension)}) {
        SCOPED_TRACE(kind->name());
        EXPECT_EQ(Messages::BuildMessageExtensionKey(*kind, "binary"),
                  Messages::BuildMessageExtensionKey(*kind, BinaryMessageFormat::GetInstance()));
        EXPECT_EQ(Messages::BuildMessageExtensionKey(*kind, "json"),
                  Messages::BuildMessageExtensionKey(*kind, JsonMessageFormat::GetInstance()));
        EXPECT_EQ(Messages::BuildMessageExtensionKey(*kind, "json"),
                  QX::UniString(kind->name()) + QX::UniString("+json"));
    }
}

TEST(ExtensionRegistryTest, MessagesFindTheirExtensionsByKey) {
    const ProbeMessage message;
    const auto encoderKey =
        Messages::BuildMessageExtensionKey(typeid(Messages::MessageEncoderExtension), "binary");
    // The dynamic_cast proves that the lookup returns the registered ProbeEncoder itself, not just
    // some extension.
    EXPECT_NE(dynamic_cast<ProbeEncoder*>(message.GetExtension(encoderKey).Get()), nullptr);
    // The same key passed as UTF-8 text finds the same extension as the UniString form.
    EXPECT_NE(dynamic_cast<ProbeEncoder*>(message.GetExtension(encoderKey.GetUTF8()).Get()), nullptr);
    // Registered by the singleton, found by the id text, and the other way round.
    EXPECT_NE(message.GetExtension(
                  Messages::BuildMessageExtensionKey(typeid(Messages::MessageDecoderExtension), "binary")),
              nullptr);
    EXPECT_NE(message.GetExtension(Messages::BuildMessageExtensionKey(
                  typeid(Messages::MessageContentTypeExtension), JsonMessageFormat::GetInstance())),
              nullptr);
    // No JSON encoder for the probe, nothing for a class without registrations.
    EXPECT_EQ(message.GetExtension(
                  Messages::BuildMessageExtensionKey(typeid(Messages::MessageEncoderExtension), "json")),
              nullptr);
    // A class with no registrations gets a null result rather than an exception, so the codec, not
    // the lookup, is what turns absence into an error.
    EXPECT_EQ(UnregisteredMessage().GetExtension(encoderKey), nullptr);
}

TEST(MessageCodecTest, DispatchesToTheRegisteredExtensions) {
    const auto codec = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
    EXPECT_EQ(codec->GetContentType(ProbeMessage()), "application/x-probe+binary");
    QX::MemoryOBinaryChannel output;
    codec->Encode(output, ProbeMessage(0x01020304));
    // The explicit length builds the expected string from exactly the four encoded bytes in
    // big-endian order.
    EXPECT_EQ(output.ToString(), std::string("\x01\x02\x03\x04", 4));

    // The decoder reads back the bytes just written, wrapped in a reference-counted channel as
    // Decode takes it.
    QX::Ref<QX::IBinaryChannel, QX::AtomicCounter> input(new QX::MemoryIBinaryChannel(output.GetBytes()));
    ProbeMessage decoded;
    codec->Decode(input, decoded);
    EXPECT_EQ(decoded.value_, 0x01020304u);

    // A codec made from the id text picks the same JSON extensions as one made from the singleton.
    const auto byId = MessageCodecFactory::CreateCodec(QX::UniString("json"));
    EXPECT_EQ(byId->GetContentType(ProbeMessage()), "application/x-probe+json");
}

TEST(MessageCodecTest, ContentTypesStreamIntoAnOstream) {
    const auto codec = MessageCodecFactory::CreateCodec(JsonMessageFormat::GetInstance());
    std::ostringstream stream;
    // The content type streams straight into an ostream. The library's own boolean message and the
    // test's probe both come out with the JSON suffix.
    stream << codec->GetContentType(Messages::BooleanMessage(true)) << ';'
           << codec->GetContentType(ProbeMessage());
    EXPECT_EQ(stream.str(), "application/vnd.kolvenmark.varnhold.boolean+json;application/x-probe+json");
}

TEST(MessageCodecTest, EmptyFormatIdIsRefused) {
    try {
        // An empty id is refused when the codec is created, not on its first use.
        MessageCodecFactory::CreateCodec(QX::UniString());
        FAIL() << "no exception";
    } catch (const QX::IllegalArgumentException& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid format: format is empty.");
        EXPECT_EQ(e.GetErrorCode(), -50);
        EXPECT_EQ(e.GetSourceFile(), "Server/Communication/Messages/MessageCodecFactory");
    }
}

TEST(MessageCodecTest, MissingExtensionsAreReportedWithTheMessageClass) {
    struct Case {
        const char* format;
        bool hasContentType;
    };
    // An unknown format id makes a codec whose every operation fails; the JSON codec lacks the probe's
    // encoder and decoder but has its content type.
    for (const Case& c : {Case{"xml", false}, Case{"json", true}}) {
        SCOPED_TRACE(c.format);
        const auto codec = MessageCodecFactory::CreateCodec(QX::UniString(c.format));
        ProbeMessage message;
        const std::string name = typeid(ProbeMessage).name();
        QX::MemoryOBinaryChannel output;
        // The explicit length is needed because the literal starts with NUL bytes. A working
        // decoder would have read the value 1 from it.
        QX::MemoryIBinaryChannel input("\0\0\0\1", 4);

        auto encode = CatchCodecException([&] { codec->Encode(output, message); });
        EXPECT_EQ(encode.GetMessage().ToStdString(),
                  "Failed to encode message: '" + name + "': message encoder extension is not found.");
        EXPECT_EQ(encode.GetErrorCode(), -7003);
        EXPECT_EQ(encode.GetSourceFile(), "Server/Communication/Messages/MessageCodecFactory");
        // A failed lookup has no underlying exception, so the cause is null.
        EXPECT_EQ(encode.GetCause(), nullptr);

        auto decode = CatchCodecException([&] { codec->Decode(input, message); });
        EXPECT_EQ(decode.GetMessage().ToStdString(),
                  "Failed to decode message: '" + name + "': message decoder extension is not found.");
        // A position of zero shows that the decode failed before reading any input.
        EXPECT_EQ(input.GetPosition(), 0u);

        // Only the unknown format lacks a content type; the JSON codec has the probe's, so its
        // call would not throw.
        if (!c.hasContentType) {
            auto type = CatchCodecException([&] { codec->GetContentType(message); });
            EXPECT_EQ(type.GetMessage().ToStdString(), "Failed to get content type of message: '" + name +
                                                           "': message content type extension is not found.");
        }
        // An empty output and a value_ still at zero show that neither failed call touched its
        // channel or message.
        EXPECT_EQ(output.GetSize(), 0u);
        EXPECT_EQ(message.value_, 0u);
    }
}

TEST(MessageCodecTest, NullChannelsAreRefusedBeforeAnyLookup) {
    const auto codec = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
    // If the extension lookup ran first, a MessageCodecException would escape the catch and fail
    // the test. Getting an IllegalArgumentException therefore proves that the null check comes
    // first. Its source tag is MessageCodec, not the factory's.
    UnregisteredMessage message;  // a lookup would raise MessageCodecException instead
    try {
        codec->Encode(QX::Ref<QX::OBinaryChannel, QX::AtomicCounter>(), message);
        FAIL() << "no exception";
    } catch (const QX::IllegalArgumentException& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid output channel: channel is null.");
        EXPECT_EQ(e.GetErrorCode(), -50);
        EXPECT_EQ(e.GetSourceFile(), "Server/Communication/Messages/MessageCodec");
    }
    try {
        codec->Decode(QX::Ref<QX::IBinaryChannel, QX::AtomicCounter>(), message);
        FAIL() << "no exception";
    } catch (const QX::IllegalArgumentException& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid input channel: channel is null.");
        EXPECT_EQ(e.GetErrorCode(), -50);
    }
}

TEST(MessageCodecExceptionTest, NameCloneAndDefaultCode) {
    // A default-built exception carries the same code that the lookup failures above report.
    EXPECT_EQ(MessageCodecException().GetErrorCode(), -7003);
    EXPECT_STREQ(MessageCodecException().GetName(), "MessageCodecException");

    const QX::IllegalArgumentException cause("Bad value.", "QX/Probe", 7);
    const MessageCodecException original(QX::UniString("Failed to decode probe message."), "Probe/Source", 42,
                                         cause, -7003);
    // Clone returns a base pointer that the caller owns. The dynamic_cast checks that the copy
    // keeps its concrete type.
    std::unique_ptr<QXException> clone(original.Clone());
    ASSERT_NE(dynamic_cast<MessageCodecException*>(clone.get()), nullptr);
    EXPECT_STREQ(clone->GetName(), "MessageCodecException");
    EXPECT_EQ(clone->GetMessage(), "Failed to decode probe message.");
    EXPECT_EQ(clone->GetSourceFile(), "Probe/Source");
    EXPECT_EQ(clone->GetLine(), 42u);
    EXPECT_EQ(clone->GetErrorCode(), -7003);
    ASSERT_NE(clone->GetCause(), nullptr);
    // Different addresses show that the clone holds its own copy of the cause, while its name,
    // message, line and code stay the same.
    EXPECT_NE(clone->GetCause(), original.GetCause());  // an owned copy
    EXPECT_STREQ(clone->GetCause()->GetName(), "IllegalArgumentException");
    EXPECT_EQ(clone->GetCause()->GetMessage(), "Bad value.");
    EXPECT_EQ(clone->GetCause()->GetLine(), 7u);
    EXPECT_EQ(clone->GetCause()->GetErrorCode(), -50);

    // Caught through the general bases.
    EXPECT_THROW(original.Raise(), QX::GeneralException);
    EXPECT_THROW(original.Raise(), QXException);
}

// The JSON extensions' one wrapper of JSON failures names the extension's line beside its source tag: the
// place of the call, not of the wrapper.
TEST(MessageCodecExceptionTest, WrappedJsonFailuresNameTheCallersLine) {
    using Messages::Extensions::RethrowJsonFailure;
    const char* const source = "Server/Communication/Messages/Extensions/JsonProbeMessageExtensions";
    const auto failing = [] {
        // The JSON exception's own source tag and line, 88, must survive as the cause of the
        // wrapping exception.
        throw JSON::JSONException("Mandatory member 'value' is missing.", "JSON/ObjectValue", 88);
    };
    const auto wrapped = [&] { RethrowJsonFailure("Failed to decode probe message.", source, failing); };
    // Subtracting one from __LINE__ yields the line of the RethrowJsonFailure call just above, so
    // these two lines must stay next to each other or the line check will fail.
    const unsigned int line = __LINE__ - 1;
    try {
        wrapped();
        FAIL() << "no exception";
    } catch (const MessageCodecException& e) {
        EXPECT_EQ(e.GetMessage(), "Failed to decode probe message.");
        EXPECT_EQ(e.GetSourceFile(), source);
        EXPECT_EQ(e.GetLine(), line);
        EXPECT_EQ(e.GetErrorCode(), -7003);
        ASSERT_NE(e.GetCause(), nullptr);
        EXPECT_EQ(e.GetCause()->GetSourceFile(), "JSON/ObjectValue");
        EXPECT_EQ(e.GetCause()->GetLine(), 88u);
    }
    // An answer passes through, and so does every exception that is not the JSON library's.
    EXPECT_EQ(RethrowJsonFailure("Failed.", source, [] { return 7; }), 7);
    // A non-JSON exception is rethrown as it is, not wrapped in MessageCodecException.
    EXPECT_THROW(RethrowJsonFailure("Failed.", source, [] { QX::ThrowNullReference("Probe"); }),
                 QX::NullReferenceException);
}

TEST(VocabularyTest, Texts) {
    struct Case {
        const char* constant;
        const char* text;
    };
    const Case cases[] = {
        {Messages::ErrorReasons::AccessControlTicketExpiredError, "AccessControlTicketExpired"},
        {Messages::ErrorReasons::AuthenticationRequiredError, "AuthenticationRequired"},
        {Messages::ErrorReasons::AuthenticationFailedError, "AuthenticationFailed"},
        {Messages::ErrorReasons::AccessDeniedError, "AccessDenied"},
        {Messages::ErrorReasons::GenericError, "GenericError"},
        {Messages::MessageHeaders::ContentTypeHeader, "content-type"},
        {Messages::MessageParameters::ConnectionIdParameter, "connection-id"},
        {Messages::ResponseIdentifiers::SuccessResponse, "ok"},
        {Messages::ResponseIdentifiers::ErrorResponse, "error"},
    };
    for (const Case& c : cases) {
        // EXPECT_STREQ compares the text of each constant, not its pointer, so every entry must
        // spell out exactly the wire text.
        EXPECT_STREQ(c.constant, c.text);
    }
}
