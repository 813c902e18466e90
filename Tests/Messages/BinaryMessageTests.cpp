// The binary message: its three content sources and their channels, the message's hold on its content,
// and the binary codec (exact bytes, large payloads, refused contents, and payloads that fall short).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/QX/UnsupportedOperationException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageIBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageOBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using ContentRef = QX::Ref<BinaryMessageContent, QX::Counter>;

// Wraps the text's bytes in a DataBuffer with the length narrowed to unsigned int; an empty view
// gives an empty buffer, which BufferMessage() relies on.
Bytes ToBytes(std::string_view text) {
    return Bytes(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<unsigned int>(text.size()));
}

// The std::string keeps embedded zero bytes, so exact comparisons see them.
std::string ToText(const Bytes& bytes) {
    return std::string(bytes.ToStringView());
}

// Bytes that differ from block to block, so that a block written twice or out of order shows.
std::string Payload(std::size_t size) {
    // Byte i is (i * 131 + block number) mod 256, so the same offset differs from block to block.
    // For example, offset 0 is 0 in the first block and 1 in the second, because 8192 * 131 is a
    // multiple of 256.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 8192) & 0xFF);
    }
    return bytes;
}

// Compares bytes without printing large payloads: reports the sizes and the first difference.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    // The four-iterator std::mismatch stops at the end of the shorter range, so when one string is
    // a prefix of the other, one iterator is not at its end and the check below fails.
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (mismatch.first == actual.end() && mismatch.second == expected.end()) {
        return testing::AssertionSuccess();
    }
    // When actual is a strict prefix of expected, the reported offset equals actual.size().
    return testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size()
           << " were expected; first difference at offset " << (mismatch.first - actual.begin());
}

// Writes the high byte first: 3 gives 00 00 00 03 and 8193 gives 00 00 20 01. Callers pass
// std::size_t sizes, which are narrowed to unsigned int.
std::string SizePrefix(unsigned int size) {
    const char bytes[] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return std::string(bytes, 4);
}

// An input channel without a window that answers at most the next of `pieces` bytes per call (cycling),
// so that every read goes through the primitive and may come back short. Counts the closes it receives.
class PieceIBinaryChannel final : public QX::IBinaryChannel {
public:
    // With no pieces there is no cap, and each read returns as much as is left up to the requested
    // size.
    explicit PieceIBinaryChannel(std::string bytes, std::vector<unsigned int> pieces = {})
        : bytes_(std::move(bytes)), pieces_(std::move(pieces)) {}

    using QX::IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        // Never more than what is left, so once the bytes run out every read returns 0.
        unsigned int count = std::min<std::size_t>(size, bytes_.size() - position_);
        if (!pieces_.empty()) {
            // calls_ advances only on capped reads, so pieces {1, 2} answer 1, 2, 1, 2 and so on,
            // each still limited by the request and by what is left.
            count = std::min(count, pieces_[calls_++ % pieces_.size()]);
        }
        bytes_.copy(buffer, count, position_);
        position_ += count;
        return count;
    }
    // Reports every remaining byte, whatever the next piece cap is.
    unsigned int Available() override { return static_cast<unsigned int>(bytes_.size() - position_); }
    // Only counts the call; reads keep working after Close, so a test can see that no close was
    // forwarded.
    void Close() override { ++closes_; }

    std::size_t GetPosition() const { return position_; }
    int GetCloses() const { return closes_; }

private:
    std::string bytes_;
    std::vector<unsigned int> pieces_;
    std::size_t position_ = 0;
    std::size_t calls_ = 0;
    int closes_ = 0;
};

// An output channel that keeps what it receives and counts flushes and closes.
class RecordingOBinaryChannel final : public QX::OBinaryChannel {
public:
    // Writes are still kept after Flush or Close, which are only counted.
    void Write(const char* buffer, unsigned int size) override { bytes.append(buffer, size); }
    void Flush() override { ++flushes; }
    void Close() override { ++closes; }

    std::string bytes;
    int flushes = 0;
    int closes = 0;
};

// A readable and writable content that must not be touched: any channel request fails, and the sizes it
// is given are counted.
class UntouchableContent final : public BinaryMessageContent {
public:
    // Either getter throws, so any operation that reaches one of them fails.
    QX::OBinaryChannel& GetContentOutputChannel() override {
        QX_THROW(QX::UnsupportedOperationException, "Tests/Messages", "Output channel requested.");
    }
    QX::IBinaryChannel& GetContentInputChannel() override {
        QX_THROW(QX::UnsupportedOperationException, "Tests/Messages", "Input channel requested.");
    }
    // The reported size stays 0 whatever is passed; only the number of calls is kept.
    void SetContentSize(unsigned int) override { ++sizesSet; }
    unsigned int GetContentSize() const override { return 0; }
    bool IsWritable() const override { return true; }
    bool IsReadable() const override { return true; }

    int sizesSet = 0;
};

// Reads 100 bytes at a time until a read returns 0, so it stops at the first empty read even when
// the channel still owes bytes, as with a source that ran dry.
std::string ReadAll(QX::IBinaryChannel& channel) {
    std::string bytes;
    char buffer[100];
    while (const unsigned int count = channel.Read(buffer, sizeof buffer, 0)) {
        bytes.append(buffer, count);
    }
    return bytes;
}

// Uses EXPECT rather than ASSERT, so a wrong name, text and code are all reported in one run.
void ExpectFailure(const Failure& failure, const char* name, const std::string& text, int code) {
    EXPECT_TRUE(failure.raised);
    EXPECT_EQ(failure.name, name);
    EXPECT_EQ(failure.message, text);
    EXPECT_EQ(failure.code, code);
}

constexpr const char* kExceeds = "Content written exceeds content size.";

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Contents

TEST(BinaryMessageContentTest, CapabilitiesOfTheThreeSources) {
    // The source and sink outlive every content built over them in the table below.
    PieceIBinaryChannel source("0123456789");
    RecordingOBinaryChannel sink;
    const std::string outputRefused = "Operation is not supported: 'GetContentOutputChannel'.";
    const std::string inputRefused = "Operation is not supported: 'GetContentInputChannel'.";
    const std::string sizeRefused = "Operation is not supported: 'SetContentSize'.";
    struct Case {
        const char* name;
        std::function<ContentRef()> make;
        bool writable;
        bool readable;
        unsigned int size;
        std::string outputFailure;  // what GetContentOutputChannel raises; "" when it answers
        std::string inputFailure;
        std::string sizeFailure;  // what SetContentSize(9) raises; "" when the size becomes 9
    };
    // The byte buffer is readable and writable, with its size taken from its data. The
    // input-channel content is readable only, and its size is fixed at the given 7. The
    // output-channel content is writable only; its size starts at 0 and follows SetContentSize.
    const Case cases[] = {
        {"byte buffer",
         [] { return ContentRef(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes("abc"))); },
         true, true, 3, "", "", ""},
        {"input channel",
         [&] {
             return ContentRef(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(source, 7u));
         },
         false, true, 7, outputRefused, "", sizeRefused},
        {"output channel",
         [&] { return ContentRef(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink)); },
         true, false, 0, "", inputRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentRef content = c.make();
        EXPECT_EQ(content->IsWritable(), c.writable);
        EXPECT_EQ(content->IsReadable(), c.readable);
        EXPECT_EQ(content->GetContentSize(), c.size);
        // Each channel request is paired with its expected failure text; an empty text means the
        // request must succeed.
        for (const auto& [request, expected] :
             {std::pair<std::function<void()>, std::string>{[&] { content->GetContentOutputChannel(); },
                                                            c.outputFailure},
              {[&] { content->GetContentInputChannel(); }, c.inputFailure}}) {
            const Failure failure = Catch(request);
            if (expected.empty()) {
                EXPECT_FALSE(failure.raised) << failure.message;
            } else {
                ExpectFailure(failure, "UnsupportedOperationException", expected, -7003);
            }
        }
        const Failure failure = Catch([&] { content->SetContentSize(9); });
        if (c.sizeFailure.empty()) {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(content->GetContentSize(), 9u);
        } else {
            ExpectFailure(failure, "UnsupportedOperationException", c.sizeFailure, -7003);
            // A refused SetContentSize leaves the size given at construction.
            EXPECT_EQ(content->GetContentSize(), c.size);
        }
    }
    // Asking for channels neither reads the source nor writes the sink.
    EXPECT_EQ(source.GetPosition(), 0u);
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(BinaryMessageContentTest, ByteBufferRefusesBadArgumentsAndWritesPastItsSize) {
    // Eight letters plus the terminating NUL; the cases write the first 4 or 5.
    const char data[] = "abcdefgh";
    char buffer[8];
    struct Case {
        const char* name;
        std::function<void(BinaryMessageByteBufferContent&)> operation;
        const char* exception;  // "" for the control case
        const char* text;
        int code;
    };
    // The null buffer is checked before the size: a null buffer with size 0 reports the null, not
    // the zero size.
    const Case cases[] = {
        {"control write", [&](auto& c) { c.GetContentOutputChannel().Write(data, 4); }, "", "", 0},
        {"write null", [](auto& c) { c.GetContentOutputChannel().Write(nullptr, 2); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"write null size 0", [](auto& c) { c.GetContentOutputChannel().Write(nullptr, 0); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"write size 0", [&](auto& c) { c.GetContentOutputChannel().Write(data, 0); },
         "IllegalArgumentException", "Invalid size: size is 0.", -50},
        {"write past size", [&](auto& c) { c.GetContentOutputChannel().Write(data, 5); }, "IOException",
         kExceeds, -7003},
        {"read null", [](auto& c) { c.GetContentInputChannel().Read(nullptr, 2, 0); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"read null size 0", [](auto& c) { c.GetContentInputChannel().Read(nullptr, 0, 0); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"read size 0", [&](auto& c) { c.GetContentInputChannel().Read(buffer, 0, 0); },
         "IllegalArgumentException", "Invalid size: size is 0.", -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh four-byte buffer per case, so a write of 5 is past its size and a write of 4
        // exactly fills it.
        BinaryMessageByteBufferContent content(ToBytes("wxyz"));
        const Failure failure = Catch([&] { c.operation(content); });
        // The control case stops here because its write already moved the write position to 4, so
        // the follow-up write below would exceed the size.
        if (*c.exception == '\0') {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(ToText(content.GetData()), "abcd");
            continue;
        }
        ExpectFailure(failure, c.exception, c.text, c.code);
        EXPECT_EQ(ToText(content.GetData()), "wxyz");
        // A refused call moves neither position.
        EXPECT_EQ(ReadAll(content.GetContentInputChannel()), "wxyz");
        // A four-byte write succeeds only while the write position is still 0.
        content.GetContentOutputChannel().Write(data, 4);
        EXPECT_EQ(ToText(content.GetData()), "abcd");
    }
}

TEST(BinaryMessageContentTest, ByteBufferFillsUpToItsSizeAndNoFurther) {
    // A default buffer has size 0; SetContentSize(10) makes room for exactly ten bytes.
    BinaryMessageByteBufferContent content;
    content.SetContentSize(10);
    QX::OBinaryChannel& output = content.GetContentOutputChannel();
    output.Write("0123", 4);
    // 4 + 6 fills the ten bytes exactly, so one more byte is refused.
    output.Write("456789", 6);
    ExpectFailure(Catch([&] { output.Write("!", 1); }), "IOException", kExceeds, -7003);
    EXPECT_EQ(ToText(content.GetData()), "0123456789");

    // Filled once, it takes no second payload of the same size: the write position is not rewound.
    content.SetContentSize(10);
    // The write position stays at 10, so even a matching size of 10 leaves no room.
    ExpectFailure(Catch([&] { output.Write("abcdefghij", 10); }), "IOException", kExceeds, -7003);
    EXPECT_EQ(ToText(content.GetData()), "0123456789");
}

TEST(BinaryMessageContentTest, ByteBufferOfSizeZeroReadsNothingAndTakesNothing) {
    BinaryMessageByteBufferContent content;
    char buffer[4];
    // A default buffer reads nothing, and since writing does not grow it, writes of 1 and of 4
    // bytes are both refused.
    EXPECT_EQ(content.GetContentInputChannel().Read(buffer, sizeof buffer, 0), 0u);
    EXPECT_EQ(content.GetContentInputChannel().Available(), 0u);
    for (unsigned int size : {1u, 4u}) {
        ExpectFailure(Catch([&] { content.GetContentOutputChannel().Write("abcd", size); }), "IOException",
                      kExceeds, -7003);
    }
    EXPECT_EQ(content.GetContentSize(), 0u);
}

TEST(BinaryMessageContentTest, ByteBufferReadsInPiecesOnlyOnce) {
    BinaryMessageByteBufferContent content(ToBytes("hello"));
    QX::IBinaryChannel& input = content.GetContentInputChannel();
    char buffer[3];
    std::string read;
    std::vector<unsigned int> counts;
    for (int i = 0; i < 3; ++i) {
        // Over 5 bytes, a 3-byte buffer gets 3, then the 2 left, then 0 at the end.
        counts.push_back(input.Read(buffer, sizeof buffer, 0));
        read.append(buffer, counts.back());
    }
    EXPECT_EQ(counts, (std::vector<unsigned int>{3, 2, 0}));
    EXPECT_EQ(read, "hello");
    EXPECT_EQ(ReadAll(content.GetContentInputChannel()), "");  // a second input channel does not rewind
}

TEST(BinaryMessageContentTest, ByteBufferKeepsItsPositionsWhenTheBufferChanges) {
    BinaryMessageByteBufferContent content(ToBytes("abcde"));
    char buffer[2];
    // The read position is now 2.
    ASSERT_EQ(content.GetContentInputChannel().Read(buffer, 2, 0), 2u);
    // Writes from offset 0, giving ABcde with the write position at 2.
    content.GetContentOutputChannel().Write("AB", 2);

    // SetData replaces the bytes but keeps both positions, so reading resumes at 2 (345) and
    // writing at 2 turns 12345 into 12!45, leaving the write position at 3.
    content.SetData(ToBytes("12345"));
    EXPECT_EQ(ReadAll(content.GetContentInputChannel()), "345");
    content.GetContentOutputChannel().Write("!", 1);
    EXPECT_EQ(ToText(content.GetData()), "12!45");

    content.SetContentSize(7);  // both positions stay where they were
    // Growing to 7 adds two zero bytes, which the read position of 5 reaches.
    EXPECT_EQ(ReadAll(content.GetContentInputChannel()), std::string("\0\0", 2));
    // Fills offsets 3 to 6 and leaves the write position at 7, the new size.
    content.GetContentOutputChannel().Write("????", 4);
    EXPECT_EQ(ToText(content.GetData()), "12!????");

    content.GetData().SetSize(3);  // shrunk below the read position of 7
    // A read position past the end gives 0, not a wrapped count.
    EXPECT_EQ(content.GetContentInputChannel().Read(buffer, 2, 0), 0u);
    EXPECT_EQ(content.GetContentInputChannel().Available(), 0u);
}

TEST(BinaryMessageContentTest, InputChannelContentDeliversItsSizeAndNeverClosesTheSource) {
    PieceIBinaryChannel source("0123456789");
    {
        // Size 4 limits the content to the first four of the source's ten bytes.
        BinaryMessageIBinaryChannelContent content(source, 4);
        QX::IBinaryChannel& input = content.GetContentInputChannel();
        // Available answers the content's remaining size, not the source's.
        EXPECT_EQ(input.Available(), 4u);
        EXPECT_EQ(ReadAll(input), "0123");
        EXPECT_EQ(input.Available(), 0u);
        EXPECT_EQ(source.Available(), 6u);

        // Closing the content's channel ends reads and Available on it, but the close is not
        // passed to the source.
        input.Close();
        char buffer[4];
        for (const auto& operation : {std::function<void()>([&] { input.Read(buffer, sizeof buffer, 0); }),
                                      std::function<void()>([&] { input.Available(); })}) {
            ExpectFailure(Catch(operation), "IOException", "Input channel is closed.", -7003);
        }
    }
    // Neither the close nor the content's destruction at the end of the block closes the source,
    // and its six unread bytes stay there.
    EXPECT_EQ(source.GetCloses(), 0);
    EXPECT_EQ(source.Available(), 6u);
}

TEST(BinaryMessageContentTest, InputChannelContentOverASourceThatRunsDry) {
    PieceIBinaryChannel source("abc");
    BinaryMessageIBinaryChannelContent content(source, 8);
    QX::IBinaryChannel& input = content.GetContentInputChannel();
    EXPECT_EQ(ReadAll(input), "abc");
    char buffer[4];
    // Once the source is empty, Read returns 0 rather than failing; the shortfall shows only in
    // Available, 8 - 3 = 5.
    EXPECT_EQ(input.Read(buffer, sizeof buffer, 0), 0u);
    EXPECT_EQ(input.Available(), 5u);  // still owed
}

TEST(BinaryMessageContentTest, OutputChannelContentForwardsUpToItsSize) {
    RecordingOBinaryChannel sink;
    BinaryMessageOBinaryChannelContent content(sink);
    QX::OBinaryChannel& output = content.GetContentOutputChannel();
    // The size starts at 0, so even the first byte exceeds it and nothing reaches the sink.
    ExpectFailure(Catch([&] { output.Write("a", 1); }), "IOException", kExceeds, -7003);
    EXPECT_TRUE(sink.bytes.empty());

    content.SetContentSize(5);
    output.Write("abc", 3);
    output.Write("de", 2);
    // With size 5, the 3 + 2 bytes are forwarded and the sixth is refused.
    ExpectFailure(Catch([&] { output.Write("f", 1); }), "IOException", kExceeds, -7003);
    EXPECT_EQ(sink.bytes, "abcde");

    // Flush is forwarded to the sink.
    output.Flush();
    EXPECT_EQ(sink.flushes, 1);
    // Close is not forwarded, yet it ends the content's channel: later writes and flushes fail
    // without reaching the sink.
    output.Close();
    EXPECT_EQ(sink.closes, 0);
    for (const auto& operation : {std::function<void()>([&] { output.Write("x", 1); }),
                                  std::function<void()>([&] { output.Flush(); })}) {
        ExpectFailure(Catch(operation), "IOException", "Output channel is closed.", -7003);
    }
    EXPECT_EQ(sink.bytes, "abcde");
    EXPECT_EQ(sink.flushes, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The message

TEST(BinaryMessageTest, RefusesANullContent) {
    const char* text = "Invalid binary message content: content is null.";
    // The extra parentheses make this a variable definition; without them the line would declare a
    // function and construct nothing.
    ExpectFailure(Catch([] { BinaryMessage message((ContentRef())); }), "IllegalArgumentException", text,
                  -50);

    const ContentRef content = QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes("abc"));
    BinaryMessage message(content);
    // A refused SetContent keeps the previous content.
    ExpectFailure(Catch([&] { message.SetContent(ContentRef()); }), "IllegalArgumentException", text, -50);
    EXPECT_EQ(message.GetContent().Get(), content.Get());

    const ContentRef other = QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>();
    message.SetContent(other);
    EXPECT_EQ(message.GetContent().Get(), other.Get());
}

TEST(BinaryMessageTest, CopiesShareTheContent) {
    // Copies and assignment share one content and so one read position: after the copy reads 2 of
    // the 4 bytes, the assigned message reads the remaining cd and the original finds nothing.
    BinaryMessage message(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes("abcd")));
    const BinaryMessage copy(message);
    BinaryMessage assigned(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>());
    // Assignment replaces the empty content with the original's.
    assigned = message;
    char buffer[2];
    ASSERT_EQ(copy.GetContent()->GetContentInputChannel().Read(buffer, 2, 0), 2u);
    EXPECT_EQ(ReadAll(assigned.GetContent()->GetContentInputChannel()), "cd");
    EXPECT_EQ(ReadAll(message.GetContent()->GetContentInputChannel()), "");
}

// ---------------------------------------------------------------------------------------------------------
// The binary codec, run through the extensions themselves and through the registered codec.

namespace {

struct Way {
    const char* name;
    std::function<void(QX::OBinaryChannel&, const Message&)> encode;
    std::function<void(QX::IBinaryChannel&, Message&)> decode;
};

// Built once and shared: the first way constructs the extensions on each call, the second uses the
// codec from Binary(), so each test checks both paths.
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

BinaryMessage BufferMessage(std::string_view bytes = {}) {
    return BinaryMessage(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes(bytes)));
}

// Precondition: the content is a byte buffer, as BufferMessage makes it; the data is read
// directly, not through the input channel.
std::string BufferOf(const BinaryMessage& message) {
    return ToText(static_cast<const BinaryMessageByteBufferContent&>(*message.GetContent()).GetData());
}

}  // namespace

TEST(BinaryMessageCodecTest, ContentTypeInTheBinaryFormatOnly) {
    const std::string expected = "application/vnd.kolvenmark.varnhold.binary+binary";
    EXPECT_EQ(Extensions::BinaryBinaryMessageContentTypeExtension().GetContentType().ToStdString(),
              expected);
    BinaryMessage message = BufferMessage("abc");
    std::string registered;
    const Failure failure = Catch([&] { registered = Binary().GetContentType(message).ToStdString(); });
    EXPECT_FALSE(failure.raised) << failure.message;
    EXPECT_EQ(registered, expected);

    // typeid names are implementation-defined, so the expected texts are built from the name at
    // run time.
    const std::string name = typeid(BinaryMessage).name();
    EXPECT_EQ(Catch([&] { Encode(Json(), message); }).message,
              "Failed to encode message: '" + name + "': message encoder extension is not found.");
    EXPECT_EQ(Catch([&] { Decode(Json(), "\"YWJj\"", message); }).message,
              "Failed to decode message: '" + name + "': message decoder extension is not found.");
    EXPECT_EQ(Catch([&] { Json().GetContentType(message); }).message,
              "Failed to get content type of message: '" + name +
                  "': message content type extension is not found.");
    EXPECT_EQ(BufferOf(message), "abc");
    EXPECT_EQ(ReadAll(message.GetContent()->GetContentInputChannel()), "abc");  // nothing was consumed
}

TEST(BinaryMessageCodecTest, EncodesTheSizeAndThePayload) {
    struct Case {
        const char* name;
        std::string payload;
    };
    // Sizes at and just past multiples of 8192, where Payload changes its pattern, expose a
    // dropped, repeated or reordered block.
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
            EXPECT_TRUE(SameBytes(output.ToString(), SizePrefix(c.payload.size()) + c.payload));
        }
        QX::MemoryOBinaryChannel output;
        EXPECT_FALSE(Catch([&] { way.encode(output, BufferMessage("abc")); }).raised);
        // Literal hex pins the format independently of SizePrefix: a four-byte big-endian size,
        // then the payload.
        EXPECT_EQ(output.ToString(), Hex("00000003 616263"));
    }
}

TEST(BinaryMessageCodecTest, EmptyPayloadNeverAsksForTheContentsChannels) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        // Size 0 and channels that throw: a pass proves that neither encode nor decode asks for a
        // channel.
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
        // Exactly the four prefix bytes are consumed, and SetContentSize is never called.
        EXPECT_EQ(channel.GetPosition(), 4u);
        EXPECT_EQ(content->sizesSet, 0);

        BinaryMessage kept = BufferMessage("keep");
        QX::MemoryIBinaryChannel again(input);
        // A zero size leaves the existing buffer bytes untouched.
        EXPECT_FALSE(Catch([&] { way.decode(again, kept); }).raised);
        EXPECT_EQ(BufferOf(kept), "keep");
    }
}

TEST(BinaryMessageCodecTest, RefusesContentsThatCannotBeReadOrWritten) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        RecordingOBinaryChannel sink;
        QX::MemoryOBinaryChannel output;
        // Writable-only content: encoding is refused before any byte reaches the output.
        const BinaryMessage writeOnly(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink));
        ExpectFailure(Catch([&] { way.encode(output, writeOnly); }), "MessageCodecException",
                      "Failed to encode binary message content: content is not readable.", -7003);
        EXPECT_EQ(output.GetSize(), 0u);

        PieceIBinaryChannel source("abc");
        BinaryMessage readOnly(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(source, 3u));
        const std::string bytes = Hex("00000003 616263");
        QX::MemoryIBinaryChannel input(bytes);
        ExpectFailure(Catch([&] { way.decode(input, readOnly); }), "MessageCodecException",
                      "Failed to encode binary message content: content is not writable.", -7003);
        // Readable-only content: decoding is refused before the input or the source is read.
        EXPECT_EQ(input.GetPosition(), 0u);
        EXPECT_EQ(source.GetPosition(), 0u);
    }
}

TEST(BinaryMessageCodecTest, DecodesIntoAByteBuffer) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        for (const std::string& payload : {std::string("hello"), Payload(8192), Payload(8192 * 3 + 17)}) {
            SCOPED_TRACE(payload.size());
            const std::string bytes = SizePrefix(payload.size()) + payload;
            BinaryMessage message = BufferMessage();
            QX::MemoryIBinaryChannel input(bytes);
            EXPECT_FALSE(Catch([&] { way.decode(input, message); }).raised);
            // The decoder stops exactly at the payload's end and sizes the empty buffer to the
            // payload.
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
    const Case cases[] = {{"1", {1}}, {"2", {2}}, {"3", {3}}, {"7", {7}}, {"1 2 3 7", {1, 2, 3, 7}}};
    const std::string trailer = "TRAILER";
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const std::string& payload : {std::string("x"), Payload(13), Payload(8192 * 2 + 5)}) {
                SCOPED_TRACE(payload.size());
                // Reads are capped by the cycling pieces, and the trailer after the payload must
                // be left for the caller.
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
        BinaryMessage message(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink));
        const std::string bytes = Hex("00000003 616263 58595A");
        QX::MemoryIBinaryChannel input(bytes);
        EXPECT_FALSE(Catch([&] { way.decode(input, message); }).raised);
        EXPECT_EQ(sink.bytes, "abc");
        // The content's size comes from the prefix; 7 is the 4 prefix bytes plus 3 payload bytes,
        // so the trailing three stay unread and the sink is not closed.
        EXPECT_EQ(message.GetContent()->GetContentSize(), 3u);
        EXPECT_EQ(input.GetPosition(), 7u);
        EXPECT_EQ(sink.closes, 0);
    }
}

// A content that yields fewer bytes than its size must not pass for a whole payload.
TEST(BinaryMessageCodecTest, EncodingAContentThatFallsShortFails) {
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        BinaryMessage consumed = BufferMessage("abc");
        // The buffer is read to its end, so 0 of its 3 bytes remain and encoding must fail before
        // the prefix.
        ReadAll(consumed.GetContent()->GetContentInputChannel());
        QX::MemoryOBinaryChannel output;
        const Failure early = Catch([&] { way.encode(output, consumed); });
        EXPECT_EQ(early.name, "IOException");
        EXPECT_EQ(early.code, -7003);
        EXPECT_EQ(output.GetSize(), 0u) << "refused before anything is written";

        for (const std::vector<unsigned int>& pieces : {std::vector<unsigned int>{}, {2}}) {
            PieceIBinaryChannel source("abc", pieces);
            // A 3-byte source behind a declared size of 6: the prefix and the three bytes are
            // written before the failure, and the source is not closed.
            const BinaryMessage dry(
                QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(source, 6u));
            output.Clear();
            const Failure late = Catch([&] { way.encode(output, dry); });
            EXPECT_EQ(late.name, "IOException");
            EXPECT_EQ(late.code, -7003);
            EXPECT_EQ(output.ToString(), Hex("00000006 616263"));
            EXPECT_EQ(source.GetCloses(), 0);
        }
    }
}

TEST(BinaryMessageCodecTest, DecodingAnInputThatEndsEarlyFailsAndKeepsWhatArrived) {
    // The prefix announces 5 bytes, but only 2 follow.
    const std::string bytes = Hex("00000005 6162");
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        for (const std::vector<unsigned int>& pieces : {std::vector<unsigned int>{}, {1}}) {
            BinaryMessage buffered = BufferMessage();
            PieceIBinaryChannel input(bytes, pieces);
            Failure failure = Catch([&] { way.decode(input, buffered); });
            EXPECT_EQ(failure.name, "IOException");
            EXPECT_EQ(failure.code, -7003);
            EXPECT_NE(failure.message.find("the content holds"), std::string::npos) << failure.message;
            // Only the bytes that arrived are checked; the buffer's final size is left open.
            EXPECT_EQ(BufferOf(buffered).substr(0, 2), "ab");

            RecordingOBinaryChannel sink;
            BinaryMessage forwarded(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink));
            QX::MemoryIBinaryChannel memory(bytes);
            failure = Catch([&] { way.decode(memory, forwarded); });
            EXPECT_EQ(failure.name, "IOException");
            EXPECT_EQ(failure.code, -7003);
            // The two forwarded bytes stay with the caller's channel after the failure.
            EXPECT_EQ(sink.bytes, "ab");
        }
    }
}
