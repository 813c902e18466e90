// The binary codec, run through the extensions themselves and through the registered codec: exact bytes,
// large payloads, refused contents, and payloads that fall short.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BinaryMessageTestSupport.h"

using namespace BinaryMessageTest;
using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

// Pairs a label with one way of running the binary codec, so each test below checks the same
// expectations once per way; the label goes into SCOPED_TRACE to show which way failed.
struct Way {
    const char* name;
    std::function<void(QX::OBinaryChannel&, const Message&)> encode;
    std::function<void(QX::IBinaryChannel&, Message&)> decode;
};

// Built once on first call and shared by every test. The first way constructs the encoder and
// decoder extensions afresh on each call. The second goes through the codec returned by Binary().
// Together they cover both the extensions and their registration.
const std::vector<Way>& Ways() {
    static const std::vector<Way> ways = {
        {"extension",
         [](QX::OBinaryChannel& channel, const Message& message) {
             Extensions::BinaryBinaryMessageEncoderExtension().Encode(channel, message);
         },
         [](QX::IBinaryChannel& channel, Message& message) {
             Extensions::BinaryBinaryMessageDecoderExtension().Decode(channel, message);
         }},
        {"codec",
         [](QX::OBinaryChannel& channel, const Message& message) { Binary().Encode(channel, message); },
         [](QX::IBinaryChannel& channel, Message& message) { Binary().Decode(channel, message); }},
    };
    return ways;
}

// Wraps the given bytes in a byte buffer content; with no argument the buffer is empty, which the
// decoding tests use as a target the decoder must fill.
BinaryMessage BufferMessage(std::string_view bytes = {}) {
    return BinaryMessage(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes(bytes)));
}

// Precondition: the content is a BinaryMessageByteBufferContent, as BufferMessage builds it. Reads
// the stored data directly rather than through the input channel.
std::string BufferOf(const BinaryMessage& message) {
    return ToText(static_cast<const BinaryMessageByteBufferContent&>(*message.GetContent()).GetData());
}

}  // namespace

// The extension and the registered binary codec must report the same content type, while the JSON
// codec, which has no extension for BinaryMessage, must refuse encoding, decoding and the content
// type alike.
TEST(BinaryMessageCodecTest, ContentTypeInTheBinaryFormatOnly) {
    const std::string expected = "application/vnd.kolvenmark.varnhold.binary+binary";
    EXPECT_EQ(Extensions::BinaryBinaryMessageContentTypeExtension().GetContentType().ToStdString(), expected);
    BinaryMessage message = BufferMessage("abc");
    std::string registered;
    const Failure failure = Catch([&] { registered = Binary().GetContentType(message).ToStdString(); });
    EXPECT_FALSE(failure.raised) << failure.message;
    EXPECT_EQ(registered, expected);

    // typeid names are implementation-defined, so the expected failure texts are built from the
    // name at run time instead of being spelled out.
    const std::string name = typeid(BinaryMessage).name();
    EXPECT_EQ(Catch([&] { Encode(Json(), message); }).message,
              "Failed to encode message: '" + name + "': message encoder extension is not found.");
    EXPECT_EQ(Catch([&] { Decode(Json(), "\"YWJj\"", message); }).message,
              "Failed to decode message: '" + name + "': message decoder extension is not found.");
    EXPECT_EQ(Catch([&] { Json().GetContentType(message); }).message,
              "Failed to get content type of message: '" + name +
                  "': message content type extension is not found.");
    // None of the three refused calls touched the stored bytes.
    EXPECT_EQ(BufferOf(message), "abc");
    EXPECT_EQ(ReadAll(message.GetContent()->GetContentInputChannel()), "abc");  // nothing was consumed
}

TEST(BinaryMessageCodecTest, EncodesTheSizeAndThePayload) {
    struct Case {
        const char* name;
        std::string payload;
    };
    // Sizes sit at and just past multiples of 8192, the block length Payload marks, so a dropped,
    // repeated or reordered block changes the output; the single zero byte checks that a NUL
    // payload byte is copied like any other.
    const Case cases[] = {
        {"abc", "abc"},
        {"one byte", std::string(1, '\0')},
        {"one block", Payload(8192)},
        {"one block and a byte", Payload(8193)},
        {"several blocks", Payload(8192 * 3 + 17)},
    };
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QX::MemoryOBinaryChannel output;
            EXPECT_FALSE(Catch([&] { way.encode(output, BufferMessage(c.payload)); }).raised);
            // Expected output is the four-byte big-endian size followed by the payload; for 8193
            // bytes the prefix is 00 00 20 01.
            EXPECT_TRUE(SameBytes(output.ToString(), SizePrefix(c.payload.size()) + c.payload));
        }
        // Pins the exact bytes once in literal hex, so a fault shared by SizePrefix and the codec
        // would still show.
        QX::MemoryOBinaryChannel output;
        EXPECT_FALSE(Catch([&] { way.encode(output, BufferMessage("abc")); }).raised);
        EXPECT_EQ(output.ToString(), Hex("00000003 616263"));
    }
}

TEST(BinaryMessageCodecTest, EmptyPayloadNeverAsksForTheContentsChannels) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        // UntouchableContent reports size 0 and throws on any channel request, so a pass proves
        // the codec writes only the zero size and never asks for a channel.
        const auto content = QX::MakeRef<UntouchableContent, QX::Counter>();
        BinaryMessage message{ContentRef(content)};
        QX::MemoryOBinaryChannel output;
        const Failure encoded = Catch([&] { way.encode(output, message); });
        EXPECT_FALSE(encoded.raised) << encoded.message;
        EXPECT_EQ(output.ToString(), Hex("00000000"));

        const std::string input = Hex("00000000");
        QX::MemoryIBinaryChannel channel(input);
        const Failure decoded = Catch([&] { way.decode(channel, message); });
        EXPECT_FALSE(decoded.raised) << decoded.message;
        // A zero size must consume exactly the four prefix bytes and must not call SetContentSize.
        EXPECT_EQ(channel.GetPosition(), 4u);
        EXPECT_EQ(content->sizesSet, 0);

        // Decoding a zero size into a buffer that already holds bytes leaves them as they were.
        BinaryMessage kept = BufferMessage("keep");
        QX::MemoryIBinaryChannel again(input);
        EXPECT_FALSE(Catch([&] { way.decode(again, kept); }).raised);
        EXPECT_EQ(BufferOf(kept), "keep");
    }
}

TEST(BinaryMessageCodecTest, RefusesContentsThatCannotBeReadOrWritten) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        RecordingOBinaryChannel sink;
        QX::MemoryOBinaryChannel output;
        // A content over an output channel is writable only, so encoding it must be refused before
        // even the size prefix is written.
        const BinaryMessage writeOnly(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink));
        ExpectFailure(Catch([&] { way.encode(output, writeOnly); }), "MessageCodecException",
                      "Failed to encode binary message content: content is not readable.", -7003);
        EXPECT_EQ(output.GetSize(), 0u);

        PieceIBinaryChannel source("abc");
        // A content over an input channel is readable only; decoding into it must be refused
        // before the input or the source is read, which is why both positions stay 0.
        BinaryMessage readOnly(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(source, 3u));
        const std::string bytes = Hex("00000003 616263");
        QX::MemoryIBinaryChannel input(bytes);
        ExpectFailure(Catch([&] { way.decode(input, readOnly); }), "MessageCodecException",
                      "Failed to encode binary message content: content is not writable.", -7003);
        EXPECT_EQ(input.GetPosition(), 0u);
        EXPECT_EQ(source.GetPosition(), 0u);
    }
}

TEST(BinaryMessageCodecTest, DecodesIntoAByteBuffer) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        // The empty buffer must end at the decoded size, and the input position shows the decoder
        // read to the end of the payload and no further.
        for (const std::string& payload : {std::string("hello"), Payload(8192), Payload(8192 * 3 + 17)}) {
            SCOPED_TRACE(payload.size());
            const std::string bytes = SizePrefix(payload.size()) + payload;
            BinaryMessage message = BufferMessage();
            QX::MemoryIBinaryChannel input(bytes);
            EXPECT_FALSE(Catch([&] { way.decode(input, message); }).raised);
            EXPECT_EQ(input.GetPosition(), bytes.size());
            EXPECT_EQ(message.GetContent()->GetContentSize(), payload.size());
            EXPECT_TRUE(SameBytes(BufferOf(message), payload));
        }
    }
}

TEST(BinaryMessageCodecTest, DecodesExactlyThroughShortReads) {
    struct Case {
        const char* name;
        std::vector<unsigned int> pieces;
    };
    // Each case caps successive reads at the listed sizes, cycling; with {1}, even the payload "x"
    // needs at least five reads.
    const Case cases[] = {{"1", {1}}, {"2", {2}}, {"3", {3}}, {"7", {7}}, {"1 2 3 7", {1, 2, 3, 7}}};
    // The trailer follows the payload and must remain, so the decoder may neither read past the
    // payload nor give up at a short read.
    const std::string trailer = "TRAILER";
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const std::string& payload : {std::string("x"), Payload(13), Payload(8192 * 2 + 5)}) {
                SCOPED_TRACE(payload.size());
                PieceIBinaryChannel input(SizePrefix(payload.size()) + payload + trailer, c.pieces);
                BinaryMessage message = BufferMessage();
                const Failure failure = Catch([&] { way.decode(input, message); });
                EXPECT_FALSE(failure.raised) << failure.message;
                EXPECT_TRUE(SameBytes(BufferOf(message), payload));
                EXPECT_EQ(input.Available(), trailer.size());
            }
        }
    }
}

TEST(BinaryMessageCodecTest, DecodesIntoTheCallersChannel) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        RecordingOBinaryChannel sink;
        // The decoder must forward the payload to the caller's channel and set the content's size
        // from the prefix.
        BinaryMessage message(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink));
        const std::string bytes = Hex("00000003 616263 58595A");
        QX::MemoryIBinaryChannel input(bytes);
        EXPECT_FALSE(Catch([&] { way.decode(input, message); }).raised);
        EXPECT_EQ(sink.bytes, "abc");
        EXPECT_EQ(message.GetContent()->GetContentSize(), 3u);
        // 7 is the four prefix bytes plus the three payload bytes; the three trailing bytes stay
        // unread.
        EXPECT_EQ(input.GetPosition(), 7u);
        // Forwarding does not close the caller's channel.
        EXPECT_EQ(sink.closes, 0);
    }
}

// A content that yields fewer bytes than its size must not pass for a whole payload.
TEST(BinaryMessageCodecTest, EncodingAContentThatFallsShortFails) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        // Reading the buffer to its end leaves none of its 3 bytes to encode, so the codec must
        // fail before writing even the prefix.
        BinaryMessage consumed = BufferMessage("abc");
        ReadAll(consumed.GetContent()->GetContentInputChannel());
        QX::MemoryOBinaryChannel output;
        const Failure early = Catch([&] { way.encode(output, consumed); });
        EXPECT_EQ(early.name, "IOException");
        EXPECT_EQ(early.code, -7003);
        EXPECT_EQ(output.GetSize(), 0u) << "refused before anything is written";

        for (const std::vector<unsigned int>& pieces : {std::vector<unsigned int>{}, {2}}) {
            PieceIBinaryChannel source("abc", pieces);
            // Declared size 6 over a 3-byte source: the prefix for 6 and the 3 available bytes
            // reach the output before the failure; with pieces {2} the same bytes come as 2 and
            // then 1.
            const BinaryMessage dry(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(source, 6u));
            // One output serves both cases, so it is emptied before each.
            output.Clear();
            const Failure late = Catch([&] { way.encode(output, dry); });
            EXPECT_EQ(late.name, "IOException");
            EXPECT_EQ(late.code, -7003);
            EXPECT_EQ(output.ToString(), Hex("00000006 616263"));
            // A failed encode does not close the source.
            EXPECT_EQ(source.GetCloses(), 0);
        }
    }
}

TEST(BinaryMessageCodecTest, DecodingAnInputThatEndsEarlyFailsAndKeepsWhatArrived) {
    // The prefix announces 5 bytes but only 2 follow.
    const std::string bytes = Hex("00000005 6162");
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        // Runs once with whole reads and once with one-byte reads, so the shortfall is met on
        // either path.
        for (const std::vector<unsigned int>& pieces : {std::vector<unsigned int>{}, {1}}) {
            BinaryMessage buffered = BufferMessage();
            PieceIBinaryChannel input(bytes, pieces);
            Failure failure = Catch([&] { way.decode(input, buffered); });
            EXPECT_EQ(failure.name, "IOException");
            EXPECT_EQ(failure.code, -7003);
            EXPECT_NE(failure.message.find("the content holds"), std::string::npos) << failure.message;
            // substr checks only the two bytes that arrived, without fixing the buffer's final
            // size.
            EXPECT_EQ(BufferOf(buffered).substr(0, 2), "ab");

            RecordingOBinaryChannel sink;
            BinaryMessage forwarded(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink));
            QX::MemoryIBinaryChannel memory(bytes);
            failure = Catch([&] { way.decode(memory, forwarded); });
            EXPECT_EQ(failure.name, "IOException");
            EXPECT_EQ(failure.code, -7003);
            // Bytes forwarded before the failure stay with the caller's channel.
            EXPECT_EQ(sink.bytes, "ab");
        }
    }
}
