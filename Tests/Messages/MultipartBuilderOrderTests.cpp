// The multipart builder and decoder with a caller's own codec: which of the codec's operations they call,
// in which order, and what a failure leaves behind. The builder asks for the content type, creates the part
// (refusing an empty content type before anything is encoded) and lets the codec encode into the part's
// output channel through the overload taking a counted channel reference; the decoder lets the codec decode
// from the part's input channel through the same kind of overload.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using Calls = std::vector<std::string>;

// A caller's codec that records which of its operations are called. Its content types are the binary
// codec's unless `contentType` says otherwise; its counted-reference overloads do the work themselves,
// with the binary codec, and fail after writing when `failEncode` or `failDecode` is set.
class RecordingCodec final : public MessageCodec {
public:
    QX::UniString GetContentType(const Message& message) const override {
        calls.push_back("GetContentType");
        return contentType ? QX::UniString(*contentType) : Binary().GetContentType(message);
    }
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        calls.push_back("Encode(channel)");
        Binary().Encode(channel, message);
    }
    void Encode(const QX::Ref<QX::OBinaryChannel, QX::AtomicCounter>& channel,
                const Message& message) const override {
        calls.push_back("Encode(counted channel)");
        Binary().Encode(*channel.Get(), message);
        if (failEncode) {
            QX_THROW(QX::IOException, "Tests/Messages/MultipartBuilderOrderTests", "The encoding broke off.");
        }
    }
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        calls.push_back("Decode(channel)");
        Binary().Decode(channel, message);
    }
    void Decode(const QX::Ref<QX::IBinaryChannel, QX::AtomicCounter>& channel,
                Message& message) const override {
        calls.push_back("Decode(counted channel)");
        Binary().Decode(*channel.Get(), message);
        if (failDecode) {
            QX_THROW(QX::IOException, "Tests/Messages/MultipartBuilderOrderTests", "The decoding broke off.");
        }
    }

    std::optional<std::string> contentType;
    bool failEncode = false;
    bool failDecode = false;
    mutable Calls calls;
};

// The parts of a multipart message as "content type=bytes" texts.
std::vector<std::string> Describe(const MultipartMessage& message) {
    std::vector<std::string> parts;
    for (unsigned int i = 0; i < message.GetParts().GetSize(); ++i) {
        const MultipartPart& part = *message.GetParts()[i];
        const auto& content = part.GetContent();
        parts.push_back(part.GetContentType().ToStdString() + "=" +
                        std::string(reinterpret_cast<const char*>(content.GetData()), content.GetSize()));
    }
    return parts;
}

const std::string BooleanBinary = "application/vnd.kolvenmark.varnhold.boolean+binary";
const std::string StringBinary = "application/vnd.kolvenmark.varnhold.string+binary";

}  // namespace

TEST(MultipartBuilderOrderTest, EncodesIntoThePartThroughTheCountedChannelOverload) {
    RecordingCodec codec;
    MultipartMessageBuilder builder(codec);
    builder.AppendMessage(BooleanMessage(true)).AppendMessage(StringMessage(QX::UniString("x")));
    EXPECT_EQ(codec.calls, (Calls{"GetContentType", "Encode(counted channel)", "GetContentType",
                                  "Encode(counted channel)"}));
    EXPECT_EQ(Describe(builder.Build()), (std::vector<std::string>{BooleanBinary + "=" + Hex("01"),
                                                                   StringBinary + "=" + Hex("00000001 78")}));
}

TEST(MultipartBuilderOrderTest, AnEmptyContentTypeIsRefusedBeforeAnythingIsEncoded) {
    RecordingCodec codec;
    MultipartMessageBuilder builder(codec);
    builder.AppendMessage(BooleanMessage(true));
    codec.calls.clear();
    codec.contentType = "";
    const Failure failure = Catch([&] { builder.AppendMessage(StringMessage(QX::UniString("x"))); });
    EXPECT_EQ(failure.name, "IllegalArgumentException");
    EXPECT_EQ(failure.message, "Invalid content type: type is empty.");
    EXPECT_EQ(failure.code, -50);
    EXPECT_EQ(codec.calls, Calls{"GetContentType"});
    EXPECT_EQ(Describe(builder.Build()), std::vector<std::string>{BooleanBinary + "=" + Hex("01")});
}

TEST(MultipartBuilderOrderTest, AFailedEncodingLeavesTheBuilderAsItWas) {
    RecordingCodec codec;
    MultipartMessageBuilder builder(codec);
    builder.AppendMessage(BooleanMessage(true));
    codec.failEncode = true;
    const Failure failure = Catch([&] { builder.AppendMessage(StringMessage(QX::UniString("lost"))); });
    EXPECT_EQ(failure.name, "IOException");
    EXPECT_EQ(failure.message, "The encoding broke off.");

    // Neither a part nor the bytes written before the failure stay behind; the builder goes on.
    codec.failEncode = false;
    builder.AppendMessage(BooleanMessage(false));
    EXPECT_EQ(Describe(builder.Build()),
              (std::vector<std::string>{BooleanBinary + "=" + Hex("01"), BooleanBinary + "=" + Hex("00")}));
}

TEST(MultipartBuilderOrderTest, TheDecoderReadsThePartThroughTheCountedChannelOverload) {
    RecordingCodec codec;
    const MultipartMessage message = MultipartMessageBuilder(codec)
                                         .AppendMessage(BooleanMessage(true))
                                         .AppendMessage(StringMessage(QX::UniString("x")))
                                         .Build();
    MultipartMessageDecoder decoder(codec);

    codec.calls.clear();
    StringMessage text;
    decoder.DecodePart(message, 1, text);
    EXPECT_EQ(text.GetValue(), "x");
    EXPECT_EQ(codec.calls, (Calls{"GetContentType", "Decode(counted channel)"}));

    codec.calls.clear();
    BooleanMessage flag(false);
    decoder.Decode(message, flag, text);
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(codec.calls, (Calls{"GetContentType", "Decode(counted channel)", "GetContentType",
                                  "Decode(counted channel)"}));

    // The codec's failure passes unchanged; the part can be decoded again from its start.
    codec.failDecode = true;
    const Failure failure = Catch([&] { decoder.DecodePart(message, 0, flag); });
    EXPECT_EQ(failure.name, "IOException");
    EXPECT_EQ(failure.message, "The decoding broke off.");
    codec.failDecode = false;
    BooleanMessage again(false);
    decoder.DecodePart(message, 0, again);
    EXPECT_TRUE(again.GetValue());
}
