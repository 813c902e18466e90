// The multipart part and its channels, and the message's parts shared between copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MultipartTestSupport.h"

using namespace MessageTest;
using namespace MultipartTest;
using namespace Varnhold::Server::Communication::Messages;

// Covers each way of setting a content type: both constructors and the setter refuse an empty one
// with IllegalArgumentException and code -50. A refused setter call leaves the part's earlier type
// "a/b" and bytes "abc" in place.
TEST(MultipartPartTest, RefusesAnEmptyContentType) {
    ExpectFailure(Catch([] { MultipartPart part{QX::UniString()}; }), "IllegalArgumentException", EmptyType,
                  -50);
    ExpectFailure(Catch([] { MultipartPart part(QX::UniString(), ToBytes("abc")); }),
                  "IllegalArgumentException", EmptyType, -50);

    MultipartPart part(QX::UniString("a/b"), ToBytes("abc"));
    ExpectFailure(Catch([&] { part.SetContentType(QX::UniString()); }), "IllegalArgumentException", EmptyType,
                  -50);
    EXPECT_EQ(part.GetContentType().ToStdString(), "a/b");
    EXPECT_EQ(ToText(part.GetContent()), "abc");

    // A default-constructed part is the one way shown to get an empty content type, and its
    // content is empty too.
    const MultipartPart blank;
    EXPECT_TRUE(blank.GetContentType().IsEmpty());
    EXPECT_TRUE(blank.GetContent().IsEmpty());
}

// Equality needs both the content type and the content bytes to match.
TEST(MultipartPartTest, EqualityComparesTypeAndBytes) {
    const MultipartPart part(QX::UniString("a/b"), ToBytes("abc"));
    struct Case {
        const char* name;
        MultipartPart other;
        bool equal;
    };
    // The prefix row catches a comparison that stops at the end of the shorter buffer. The blank
    // row differs in both type and bytes.
    const Case cases[] = {
        {"same type and bytes", MultipartPart(QX::UniString("a/b"), ToBytes("abc")), true},
        {"other type", MultipartPart(QX::UniString("a/c"), ToBytes("abc")), false},
        {"other bytes", MultipartPart(QX::UniString("a/b"), ToBytes("abd")), false},
        {"prefix of the bytes", MultipartPart(QX::UniString("a/b"), ToBytes("ab")), false},
        {"blank", MultipartPart(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both operand orders are checked, so an operator that looks only at one side's length or
        // type would fail here.
        EXPECT_EQ(part == c.other, c.equal);
        EXPECT_EQ(c.other == part, c.equal);
        EXPECT_EQ(part != c.other, !c.equal);
    }
    // A part compares equal to itself, and != agrees with ==.
    EXPECT_TRUE(part == part);
    EXPECT_FALSE(part != part);
}

// Each call to GetContentOutputChannel hands out a channel that appends after the bytes already
// there rather than writing from the start: "ab" through one channel, then "cd" through another,
// gives "abcd".
TEST(MultipartPartTest, OutputChannelsAppend) {
    MultipartPart part(QX::UniString("a/b"));
    part.GetContentOutputChannel()->Write("ab", 2);
    const auto second = part.GetContentOutputChannel();
    second->Write("cd", 2);
    second->Flush();
    EXPECT_EQ(ToText(part.GetContent()), "abcd");
}

// Each row gets a fresh part holding "abc" and one output and one input channel, closed first when
// the row says so. Argument checks come before the closed check: a null buffer or a zero size on a
// closed channel still reports IllegalArgumentException (-50), not the IOException (-7003) that a
// valid call on a closed channel gets. Null is checked before size, so a null buffer with size 0
// reports the null buffer.
TEST(MultipartPartTest, ChannelsRefuseBadArgumentsBeforeBeingClosed) {
    const char* closedOutput = "Multipart part content binary output channel is closed.";
    const char* closedInput = "Multipart part content binary input channel is closed.";
    char buffer[4];
    struct Case {
        const char* name;
        bool close;
        std::function<void(QX::OBinaryChannel&, QX::IBinaryChannel&)> operation;
        const char* exception;  // "" for the control case
        const char* text;
        int code;
    };
    // The control row writes "x" and reads on open channels, so a broken setup cannot pass as a
    // refusal below. Its write turns the content into "abcx".
    const Case cases[] = {
        {"control", false,
         [&](auto& out, auto& in) {
             out.Write("x", 1);
             in.Read(buffer, 4, 0);
         },
         "", "", 0},
        {"write null", false, [](auto& out, auto&) { out.Write(nullptr, 1); }, "IllegalArgumentException",
         "Invalid input buffer: buffer is null.", -50},
        {"write null size 0", true, [](auto& out, auto&) { out.Write(nullptr, 0); },
         "IllegalArgumentException", "Invalid input buffer: buffer is null.", -50},
        {"write size 0", true, [](auto& out, auto&) { out.Write("x", 0); }, "IllegalArgumentException",
         "Invalid input buffer size: size is 0.", -50},
        {"write closed", true, [](auto& out, auto&) { out.Write("x", 1); }, "IOException", closedOutput,
         -7003},
        {"flush closed", true, [](auto& out, auto&) { out.Flush(); }, "IOException", closedOutput, -7003},
        {"read null", false, [](auto&, auto& in) { in.Read(nullptr, 1, 0); }, "IllegalArgumentException",
         "Invalid output buffer: buffer is null.", -50},
        {"read null size 0", true, [](auto&, auto& in) { in.Read(nullptr, 0, 0); },
         "IllegalArgumentException", "Invalid output buffer: buffer is null.", -50},
        {"read size 0", true, [&](auto&, auto& in) { in.Read(buffer, 0, 0); }, "IllegalArgumentException",
         "Invalid output buffer size: size is 0.", -50},
        {"read closed", true, [&](auto&, auto& in) { in.Read(buffer, 4, 0); }, "IOException", closedInput,
         -7003},
        {"available closed", true, [](auto&, auto& in) { in.Available(); }, "IOException", closedInput,
         -7003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartPart part(QX::UniString("a/b"), ToBytes("abc"));
        const auto output = part.GetContentOutputChannel();
        const auto input = part.GetContentInputChannel();
        if (c.close) {
            output->Close();
            input->Close();
        }
        // Catch records whether the operation raised, and with which exception, text and code.
        const Failure failure = Catch([&] { c.operation(*output, *input); });
        if (*c.exception == '\0') {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(ToText(part.GetContent()), "abcx");
            continue;
        }
        ExpectFailure(failure, c.exception, c.text, c.code);
        // A refused call, open or closed, leaves the content at exactly "abc", so nothing was
        // appended.
        EXPECT_EQ(ToText(part.GetContent()), "abc");
        // Only a channel that is still open can be read afterwards.
        if (!c.close) {
            EXPECT_EQ(ReadAll(*input), "abc");  // a refused read consumes nothing
        }
    }
}

// One input channel keeps its position across reads. With a two-byte buffer over "hello", the
// reads return 2, 2, 1, then 0 once the end is reached, and Available drops to 0. A new channel
// from the same part starts again at the first byte with all 5 available, so reading never
// consumes the part's own content.
TEST(MultipartPartTest, EachInputChannelReadsFromTheStart) {
    const MultipartPart part(QX::UniString("a/b"), ToBytes("hello"));
    const auto input = part.GetContentInputChannel();
    char buffer[2];
    std::vector<unsigned int> counts;
    std::string read;
    // Four reads, one more than the bytes need, so the last shows that reading at the end answers
    // 0 rather than raising.
    for (int i = 0; i < 4; ++i) {
        counts.push_back(input->Read(buffer, sizeof buffer, 0));
        read.append(buffer, counts.back());
    }
    EXPECT_EQ(counts, (std::vector<unsigned int>{2, 2, 1, 0}));
    EXPECT_EQ(read, "hello");
    EXPECT_EQ(input->Available(), 0u);

    const auto again = part.GetContentInputChannel();
    EXPECT_EQ(again->Available(), 5u);
    EXPECT_EQ(ReadAll(*again), "hello");
}

// ---------------------------------------------------------------------------------------------------------
// The message

TEST(MultipartMessageTest, CopiesShareThePartsButNotTheArray) {
    // Copy construction and assignment share the part objects themselves. Content set through the
    // copy's first part shows in the original and in the assigned message, even though the copy is
    // const, because the part is reached through its reference.
    MultipartMessage message(Parts{Part("a/b", "one")});
    const MultipartMessage copy(message);
    MultipartMessage assigned;
    assigned = message;
    copy.GetParts()[0]->SetContent(ToBytes("changed"));
    EXPECT_EQ(ToText(message.GetParts()[0]->GetContent()), "changed");
    EXPECT_EQ(ToText(assigned.GetParts()[0]->GetContent()), "changed");

    // Each message still owns its own array. Replacing the assigned message's parts and appending
    // to the original's leave the copy with its single part "a/b=changed".
    assigned.SetParts(Parts{Part("c/d", "two"), Part("e/f", "three")});
    message.GetParts().Append(Part("g/h", "four"));
    EXPECT_EQ(Describe(copy.GetParts()), (std::vector<std::string>{"a/b=changed"}));
    EXPECT_EQ(Describe(assigned.GetParts()), (std::vector<std::string>{"c/d=two", "e/f=three"}));
    EXPECT_EQ(Describe(message.GetParts()), (std::vector<std::string>{"a/b=changed", "g/h=four"}));
}

// Swap exchanges whole part lists of different lengths (one and two) in both directions.
TEST(MultipartMessageTest, SwapExchangesTheParts) {
    MultipartMessage left(Parts{Part("a/b", "1")});
    MultipartMessage right(Parts{Part("c/d", "2"), Part("e/f", "3")});
    left.Swap(right);
    EXPECT_EQ(Describe(left.GetParts()), (std::vector<std::string>{"c/d=2", "e/f=3"}));
    EXPECT_EQ(Describe(right.GetParts()), (std::vector<std::string>{"a/b=1"}));
}
