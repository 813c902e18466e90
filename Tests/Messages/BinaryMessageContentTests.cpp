// The binary message's three content sources and their channels, and the message's hold on its content.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BinaryMessageTestSupport.h"

using namespace BinaryMessageTest;
using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

// Byte buffer contents are writable and readable, input channel contents only readable, and output
// channel contents only writable; each refused operation raises UnsupportedOperationException with
// code -7003.
TEST(BinaryMessageContentTest, CapabilitiesOfTheThreeSources) {
    // Source and sink are shared by the cases and checked at the end: building the contents and
    // asking for channels neither reads the source nor writes the sink.
    PieceIBinaryChannel source("0123456789");
    RecordingOBinaryChannel sink;
    const std::string outputRefused = "Operation is not supported: 'GetContentOutputChannel'.";
    const std::string inputRefused = "Operation is not supported: 'GetContentInputChannel'.";
    const std::string sizeRefused = "Operation is not supported: 'SetContentSize'.";
    struct Case {
        const char* name;
        // Each case builds its content afresh, so the SetContentSize(9) of one case does not
        // affect the next.
        std::function<ContentRef()> make;
        bool writable;
        bool readable;
        // 3 from the bytes "abc", 7 from the input channel content's constructor argument, and 0
        // for an output channel content that has been given no size.
        unsigned int size;
        std::string outputFailure;  // what GetContentOutputChannel raises; "" when it answers
        std::string inputFailure;
        std::string sizeFailure;  // what SetContentSize(9) raises; "" when the size becomes 9
    };
    const Case cases[] = {
        {"byte buffer",
         [] { return ContentRef(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes("abc"))); },
         true, true, 3, "", "", ""},
        {"input channel",
         [&] { return ContentRef(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(source, 7u)); },
         false, true, 7, outputRefused, "", sizeRefused},
        {"output channel",
         [&] { return ContentRef(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(sink)); }, true,
         false, 0, "", inputRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentRef content = c.make();
        EXPECT_EQ(content->IsWritable(), c.writable);
        EXPECT_EQ(content->IsReadable(), c.readable);
        EXPECT_EQ(content->GetContentSize(), c.size);
        for (const auto& [request, expected] :
             {std::pair<std::function<void()>, std::string>{[&] { content->GetContentOutputChannel(); },
                                                            c.outputFailure},
              {[&] { content->GetContentInputChannel(); }, c.inputFailure}}) {
            const Failure failure = Catch(request);
            // An empty expected text means the channel must be handed out without a failure.
            if (expected.empty()) {
                EXPECT_FALSE(failure.raised) << failure.message;
            } else {
                ExpectFailure(failure, "UnsupportedOperationException", expected, -7003);
            }
        }
        // Accepted by the byte buffer and the output channel content; the input channel content
        // refuses it and keeps its size of 7.
        const Failure failure = Catch([&] { content->SetContentSize(9); });
        if (c.sizeFailure.empty()) {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(content->GetContentSize(), 9u);
        } else {
            ExpectFailure(failure, "UnsupportedOperationException", c.sizeFailure, -7003);
            EXPECT_EQ(content->GetContentSize(), c.size);
        }
    }
    EXPECT_EQ(source.GetPosition(), 0u);
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(BinaryMessageContentTest, ByteBufferRefusesBadArgumentsAndWritesPastItsSize) {
    const char data[] = "abcdefgh";
    char buffer[8];
    struct Case {
        const char* name;
        std::function<void(BinaryMessageByteBufferContent&)> operation;
        const char* exception;  // "" for the control case
        const char* text;
        int code;
    };
    // The content holds "wxyz", so its size is 4: the control write of 4 bytes fits and gives
    // "abcd", while 5 bytes exceed it.
    const Case cases[] = {
        {"control write", [&](auto& c) { c.GetContentOutputChannel().Write(data, 4); }, "", "", 0},
        {"write null", [](auto& c) { c.GetContentOutputChannel().Write(nullptr, 2); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"write null size 0", [](auto& c) { c.GetContentOutputChannel().Write(nullptr, 0); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"write size 0", [&](auto& c) { c.GetContentOutputChannel().Write(data, 0); },
         "IllegalArgumentException", "Invalid size: size is 0.", -50},
        {"write past size", [&](auto& c) { c.GetContentOutputChannel().Write(data, 5); }, "IOException",
         Exceeds, -7003},
        {"read null", [](auto& c) { c.GetContentInputChannel().Read(nullptr, 2, 0); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"read null size 0", [](auto& c) { c.GetContentInputChannel().Read(nullptr, 0, 0); },
         "IllegalArgumentException", "Invalid buffer: buffer is null.", -50},
        {"read size 0", [&](auto& c) { c.GetContentInputChannel().Read(buffer, 0, 0); },
         "IllegalArgumentException", "Invalid size: size is 0.", -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryMessageByteBufferContent content(ToBytes("wxyz"));
        const Failure failure = Catch([&] { c.operation(content); });
        // An empty exception name marks the control case, which must succeed.
        if (*c.exception == '\0') {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(ToText(content.GetData()), "abcd");
            continue;
        }
        ExpectFailure(failure, c.exception, c.text, c.code);
        EXPECT_EQ(ToText(content.GetData()), "wxyz");
        // A refused call moves neither position.
        EXPECT_EQ(ReadAll(content.GetContentInputChannel()), "wxyz");
        content.GetContentOutputChannel().Write(data, 4);
        EXPECT_EQ(ToText(content.GetData()), "abcd");
    }
}

TEST(BinaryMessageContentTest, ByteBufferFillsUpToItsSizeAndNoFurther) {
    BinaryMessageByteBufferContent content;
    // A default buffer has size 0; setting it to 10 lets exactly 10 bytes be written, here 4 + 6,
    // and an 11th is refused.
    content.SetContentSize(10);
    QX::OBinaryChannel& output = content.GetContentOutputChannel();
    output.Write("0123", 4);
    output.Write("456789", 6);
    ExpectFailure(Catch([&] { output.Write("!", 1); }), "IOException", Exceeds, -7003);
    EXPECT_EQ(ToText(content.GetData()), "0123456789");

    // Filled once, it takes no second payload of the same size: the write position is not rewound.
    content.SetContentSize(10);
    ExpectFailure(Catch([&] { output.Write("abcdefghij", 10); }), "IOException", Exceeds, -7003);
    EXPECT_EQ(ToText(content.GetData()), "0123456789");
}

TEST(BinaryMessageContentTest, ByteBufferOfSizeZeroReadsNothingAndTakesNothing) {
    BinaryMessageByteBufferContent content;
    char buffer[4];
    // With size 0, a read returns 0 bytes rather than failing, while any write of 1 or more bytes
    // exceeds the size.
    EXPECT_EQ(content.GetContentInputChannel().Read(buffer, sizeof buffer, 0), 0u);
    EXPECT_EQ(content.GetContentInputChannel().Available(), 0u);
    for (unsigned int size : {1u, 4u}) {
        ExpectFailure(Catch([&] { content.GetContentOutputChannel().Write("abcd", size); }), "IOException",
                      Exceeds, -7003);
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
        // Reads of up to 3 bytes from "hello" return 3, 2, then 0; the read position belongs to
        // the content, not to one channel.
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
    // Read and write positions both move to 2 here and are kept by the content across the changes
    // below.
    ASSERT_EQ(content.GetContentInputChannel().Read(buffer, 2, 0), 2u);
    content.GetContentOutputChannel().Write("AB", 2);

    // Replacing the data keeps the positions: reading from 2 gives "345", and writing at 2 gives
    // "12!45" and leaves the write position at 3.
    content.SetData(ToBytes("12345"));
    EXPECT_EQ(ReadAll(content.GetContentInputChannel()), "345");
    content.GetContentOutputChannel().Write("!", 1);
    EXPECT_EQ(ToText(content.GetData()), "12!45");

    // Growing to 7 adds two zero bytes; the read position, now 5, reads them, and the write
    // position of 3 takes exactly four more bytes.
    content.SetContentSize(7);  // both positions stay where they were
    EXPECT_EQ(ReadAll(content.GetContentInputChannel()), std::string("\0\0", 2));
    content.GetContentOutputChannel().Write("????", 4);
    EXPECT_EQ(ToText(content.GetData()), "12!????");

    // With the read position at 7 and only 3 bytes left, reads return 0 and Available reports 0
    // instead of failing.
    content.GetData().SetSize(3);  // shrunk below the read position of 7
    EXPECT_EQ(content.GetContentInputChannel().Read(buffer, 2, 0), 0u);
    EXPECT_EQ(content.GetContentInputChannel().Available(), 0u);
}

TEST(BinaryMessageContentTest, InputChannelContentDeliversItsSizeAndNeverClosesTheSource) {
    PieceIBinaryChannel source("0123456789");
    {
        // The content delivers only its 4 bytes and leaves the other 6 in the source.
        BinaryMessageIBinaryChannelContent content(source, 4);
        QX::IBinaryChannel& input = content.GetContentInputChannel();
        EXPECT_EQ(input.Available(), 4u);
        EXPECT_EQ(ReadAll(input), "0123");
        EXPECT_EQ(input.Available(), 0u);
        EXPECT_EQ(source.Available(), 6u);

        // Closing the content's channel refuses further reads and Available, but is not passed on
        // to the source.
        input.Close();
        char buffer[4];
        for (const auto& operation : {std::function<void()>([&] { input.Read(buffer, sizeof buffer, 0); }),
                                      std::function<void()>([&] { input.Available(); })}) {
            ExpectFailure(Catch(operation), "IOException", "Input channel is closed.", -7003);
        }
    }
    // Destroying the content at the end of the block does not close the source either.
    EXPECT_EQ(source.GetCloses(), 0);
    EXPECT_EQ(source.Available(), 6u);
}

TEST(BinaryMessageContentTest, InputChannelContentOverASourceThatRunsDry) {
    PieceIBinaryChannel source("abc");
    BinaryMessageIBinaryChannelContent content(source, 8);
    QX::IBinaryChannel& input = content.GetContentInputChannel();
    EXPECT_EQ(ReadAll(input), "abc");
    char buffer[4];
    EXPECT_EQ(input.Read(buffer, sizeof buffer, 0), 0u);
    // The source gave only 3 of the 8 bytes, so the read returns 0 while Available still reports
    // the 5 bytes owed.
    EXPECT_EQ(input.Available(), 5u);  // still owed
}

TEST(BinaryMessageContentTest, OutputChannelContentForwardsUpToItsSize) {
    RecordingOBinaryChannel sink;
    BinaryMessageOBinaryChannelContent content(sink);
    QX::OBinaryChannel& output = content.GetContentOutputChannel();
    // An output channel content has size 0 until set, so even one byte exceeds it and nothing
    // reaches the sink.
    ExpectFailure(Catch([&] { output.Write("a", 1); }), "IOException", Exceeds, -7003);
    EXPECT_TRUE(sink.bytes.empty());

    content.SetContentSize(5);
    output.Write("abc", 3);
    output.Write("de", 2);
    ExpectFailure(Catch([&] { output.Write("f", 1); }), "IOException", Exceeds, -7003);
    EXPECT_EQ(sink.bytes, "abcde");

    // Flush is passed on to the sink, while Close below is not; after Close both Write and Flush
    // are refused and the sink keeps its bytes and its one flush.
    output.Flush();
    EXPECT_EQ(sink.flushes, 1);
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
    // The extra parentheses make this a variable built from a null ContentRef rather than a
    // function declaration.
    ExpectFailure(Catch([] { BinaryMessage message((ContentRef())); }), "IllegalArgumentException", text,
                  -50);

    const ContentRef content = QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes("abc"));
    BinaryMessage message(content);
    // A refused SetContent keeps the content the message already held.
    ExpectFailure(Catch([&] { message.SetContent(ContentRef()); }), "IllegalArgumentException", text, -50);
    EXPECT_EQ(message.GetContent().Get(), content.Get());

    const ContentRef other = QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>();
    message.SetContent(other);
    EXPECT_EQ(message.GetContent().Get(), other.Get());
}

TEST(BinaryMessageTest, CopiesShareTheContent) {
    // Copying and assigning share the one content object, so its read position is shared: the copy
    // reads "ab", the assigned message then gets "cd", and the original finds nothing left.
    BinaryMessage message(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(ToBytes("abcd")));
    const BinaryMessage copy(message);
    BinaryMessage assigned(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>());
    assigned = message;
    char buffer[2];
    ASSERT_EQ(copy.GetContent()->GetContentInputChannel().Read(buffer, 2, 0), 2u);
    EXPECT_EQ(ReadAll(assigned.GetContent()->GetContentInputChannel()), "cd");
    EXPECT_EQ(ReadAll(message.GetContent()->GetContentInputChannel()), "");
}
