// Multipart messages: the part and its channels, sharing between copies, both wire formats (exact bytes,
// refused input that leaves the target as it was), and building and taking apart with a codec.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageIBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using PartRef = QX::Ref<MultipartPart, QX::Counter>;
using Parts = MultipartMessage::Parts;
using Targets = QX::PagedArray<Message*, 8>;

// Binary content types of BooleanMessage and StringMessage, which the builder test expects as part
// types.
constexpr const char* kBooleanBinary = "application/vnd.kolvenmark.varnhold.boolean+binary";
constexpr const char* kStringBinary = "application/vnd.kolvenmark.varnhold.string+binary";
// Text of the IllegalArgumentException raised wherever a part would get an empty content type.
constexpr const char* kEmptyType = "Invalid content type: type is empty.";

// Copies the text's bytes into a buffer. The size is narrowed to unsigned int, which the buffer
// constructor takes.
Bytes ToBytes(std::string_view text) {
    return Bytes(reinterpret_cast<const unsigned char*>(text.data()),
                 static_cast<unsigned int>(text.size()));
}

std::string ToText(const Bytes& bytes) {
    return std::string(bytes.ToStringView());
}

// Builds a counted reference to a new part, so that a message can share it.
PartRef Part(const char* contentType, std::string_view content) {
    return QX::MakeRef<MultipartPart, QX::Counter>(QX::UniString(contentType), ToBytes(content));
}

// The builder and the decoder borrow a modifiable codec.
MessageCodec& BinaryCodec() {
    // Created once on first use and kept for the rest of the run. Dereferencing the const
    // pointer-like holder still yields a non-const codec.
    static const auto codec = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
    return *codec;
}

MessageCodec& JsonCodec() {
    static const auto codec = MessageCodecFactory::CreateCodec(JsonMessageFormat::GetInstance());
    return *codec;
}

// "type=content" for each part, "null" for an empty reference: what a target holds, compared by value.
std::vector<std::string> Describe(const Parts& parts) {
    std::vector<std::string> description;
    for (const PartRef& part : parts) {
        description.push_back(part.IsNull()
                                  ? "null"
                                  : part->GetContentType().ToStdString() + "=" + ToText(part->GetContent()));
    }
    return description;
}

// Checks all four properties of a caught failure at once: that it was raised, and its name, text
// and code.
void ExpectFailure(const Failure& failure, const char* name, const std::string& text, int code) {
    EXPECT_TRUE(failure.raised);
    EXPECT_EQ(failure.name, name);
    EXPECT_EQ(failure.message, text);
    EXPECT_EQ(failure.code, code);
}

// Reads 64 bytes at a time until Read returns 0, which these tests treat as the end of the
// content.
std::string ReadAll(QX::IBinaryChannel& channel) {
    std::string bytes;
    char buffer[64];
    while (const unsigned int count = channel.Read(buffer, sizeof buffer, 0)) {
        bytes.append(buffer, count);
    }
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The part

TEST(MultipartPartTest, RefusesAnEmptyContentType) {
    // The empty content type is refused by both constructors that take one.
    ExpectFailure(Catch([] { MultipartPart part{QX::UniString()}; }), "IllegalArgumentException", kEmptyType,
                  -50);
    ExpectFailure(Catch([] { MultipartPart part(QX::UniString(), ToBytes("abc")); }),
                  "IllegalArgumentException", kEmptyType, -50);

    MultipartPart part(QX::UniString("a/b"), ToBytes("abc"));
    // A refused setter call must leave the type and the content as they were, as the next two
    // lines check.
    ExpectFailure(Catch([&] { part.SetContentType(QX::UniString()); }), "IllegalArgumentException",
                  kEmptyType, -50);
    EXPECT_EQ(part.GetContentType().ToStdString(), "a/b");
    EXPECT_EQ(ToText(part.GetContent()), "abc");

    // Only the default constructor gives a part an empty type, and that part's content is empty
    // too.
    const MultipartPart blank;
    EXPECT_TRUE(blank.GetContentType().IsEmpty());
    EXPECT_TRUE(blank.GetContent().IsEmpty());
}

TEST(MultipartPartTest, EqualityComparesTypeAndBytes) {
    const MultipartPart part(QX::UniString("a/b"), ToBytes("abc"));
    struct Case {
        const char* name;
        MultipartPart other;
        bool equal;
    };
    // Equality needs both the type and every byte to match: a prefix of the bytes is unequal, and
    // so is a blank part.
    const Case cases[] = {
        {"same type and bytes", MultipartPart(QX::UniString("a/b"), ToBytes("abc")), true},
        {"other type", MultipartPart(QX::UniString("a/c"), ToBytes("abc")), false},
        {"other bytes", MultipartPart(QX::UniString("a/b"), ToBytes("abd")), false},
        {"prefix of the bytes", MultipartPart(QX::UniString("a/b"), ToBytes("ab")), false},
        {"blank", MultipartPart(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked from both sides, with != checked as the exact negation of ==.
        EXPECT_EQ(part == c.other, c.equal);
        EXPECT_EQ(c.other == part, c.equal);
        EXPECT_EQ(part != c.other, !c.equal);
    }
    EXPECT_TRUE(part == part);
    EXPECT_FALSE(part != part);
}

TEST(MultipartPartTest, OutputChannelsAppend) {
    // This part starts with no content, so whatever the channels write is all it holds.
    MultipartPart part(QX::UniString("a/b"));
    // The first channel is a temporary. The second channel starts after its bytes rather than
    // overwriting them, so the content ends as "abcd".
    part.GetContentOutputChannel()->Write("ab", 2);
    const auto second = part.GetContentOutputChannel();
    second->Write("cd", 2);
    second->Flush();
    EXPECT_EQ(ToText(part.GetContent()), "abcd");
}

TEST(MultipartPartTest, ChannelsRefuseBadArgumentsBeforeBeingClosed) {
    // Texts for the closed channels, raised as IOException with code -7003.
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
    // Argument checks come before the closed check. A null buffer is refused as null even with
    // size 0 and on a closed channel, and size 0 is refused as IllegalArgumentException even when
    // closed.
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
        // Both channels are closed before the operation, so the closed cases reach the closed
        // check only once the arguments have passed.
        if (c.close) {
            output->Close();
            input->Close();
        }
        const Failure failure = Catch([&] { c.operation(*output, *input); });
        if (*c.exception == '\0') {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(ToText(part.GetContent()), "abcx");
            continue;
        }
        ExpectFailure(failure, c.exception, c.text, c.code);
        // A failed operation must leave the part's content at its original "abc".
        EXPECT_EQ(ToText(part.GetContent()), "abc");
        if (!c.close) {
            // Only open channels can be read back. The refused read must not have moved the input
            // channel past any byte.
            EXPECT_EQ(ReadAll(*input), "abc");  // a refused read consumes nothing
        }
    }
}

TEST(MultipartPartTest, EachInputChannelReadsFromTheStart) {
    const MultipartPart part(QX::UniString("a/b"), ToBytes("hello"));
    const auto input = part.GetContentInputChannel();
    char buffer[2];
    std::vector<unsigned int> counts;
    std::string read;
    for (int i = 0; i < 4; ++i) {
        // With a two-byte buffer, "hello" reads as 2, 2, 1 and then 0, the 0 marking the end.
        counts.push_back(input->Read(buffer, sizeof buffer, 0));
        read.append(buffer, counts.back());
    }
    EXPECT_EQ(counts, (std::vector<unsigned int>{2, 2, 1, 0}));
    EXPECT_EQ(read, "hello");
    EXPECT_EQ(input->Available(), 0u);

    // A fresh input channel starts again at the first byte, with all 5 bytes available, whatever
    // earlier channels have read.
    const auto again = part.GetContentInputChannel();
    EXPECT_EQ(again->Available(), 5u);
    EXPECT_EQ(ReadAll(*again), "hello");
}

// ---------------------------------------------------------------------------------------------------------
// The message

TEST(MultipartMessageTest, CopiesShareThePartsButNotTheArray) {
    MultipartMessage message(Parts{Part("a/b", "one")});
    // Copy construction and assignment share the part objects. A change made through the copy's
    // part is therefore seen by the others.
    const MultipartMessage copy(message);
    MultipartMessage assigned;
    assigned = message;
    copy.GetParts()[0]->SetContent(ToBytes("changed"));
    EXPECT_EQ(ToText(message.GetParts()[0]->GetContent()), "changed");
    EXPECT_EQ(ToText(assigned.GetParts()[0]->GetContent()), "changed");

    // Replacing or appending to one message's array changes neither of the other messages' arrays.
    assigned.SetParts(Parts{Part("c/d", "two"), Part("e/f", "three")});
    message.GetParts().Append(Part("g/h", "four"));
    EXPECT_EQ(Describe(copy.GetParts()), (std::vector<std::string>{"a/b=changed"}));
    EXPECT_EQ(Describe(assigned.GetParts()), (std::vector<std::string>{"c/d=two", "e/f=three"}));
    EXPECT_EQ(Describe(message.GetParts()), (std::vector<std::string>{"a/b=changed", "g/h=four"}));
}

TEST(MultipartMessageTest, SwapExchangesTheParts) {
    MultipartMessage left(Parts{Part("a/b", "1")});
    MultipartMessage right(Parts{Part("c/d", "2"), Part("e/f", "3")});
    // Each message ends with the other's parts, counts included: one part and two parts change
    // places.
    left.Swap(right);
    EXPECT_EQ(Describe(left.GetParts()), (std::vector<std::string>{"c/d=2", "e/f=3"}));
    EXPECT_EQ(Describe(right.GetParts()), (std::vector<std::string>{"a/b=1"}));
}

// ---------------------------------------------------------------------------------------------------------
// The two wire formats

namespace {

// A target that already holds a part, so that a decode that replaces nothing, or too much, shows.
MultipartMessage Target() {
    // The old part's type and content match no test case, so a decode that keeps it, or adds to
    // it, shows in Describe's output.
    return MultipartMessage(Parts{Part("old/part", "old")});
}

// What Describe gives for an untouched Target(), used to show that a refused decode changed
// nothing.
const std::vector<std::string> kTargetParts = {"old/part=old"};

}  // namespace

TEST(MultipartMessageCodecTest, ContentTypes) {
    // An empty message is enough to get each format's content type for multipart messages.
    const MultipartMessage message;
    EXPECT_EQ(Binary().GetContentType(message).ToStdString(),
              "application/vnd.kolvenmark.varnhold.multipart+binary");
    EXPECT_EQ(Json().GetContentType(message).ToStdString(),
              "application/vnd.kolvenmark.varnhold.multipart+json");
}

TEST(MultipartMessageCodecTest, EncodesExactlyAndDecodesInBothFormats) {
    // Six bytes: one letter, a two-byte UTF-8 sequence, then three letters. This gives the
    // 00000006 length fields in the binary case.
    const std::string text = "h\xC3\xA9llo";  // content type and content are kept byte for byte
    struct Case {
        const char* name;
        Parts parts;
        std::string binary;
        std::string json;
    };
    // Binary holds a four-byte big-endian part count, then per part a length-prefixed content type
    // and length-prefixed content. JSON holds each part as an object with "content-type" and
    // Base64 "content", where a single byte takes four characters ending in "==".
    const Case cases[] = {
        {"no parts", Parts(), Hex("00000000"), R"({"parts":[]})"},
        {"one part", Parts{Part("a/b", "abc")}, Hex("00000001 00000003 612F62 00000003 616263"),
         R"({"parts":[{"content-type":"a/b","content":"YWJj"}]})"},
        {"empty content", Parts{Part("a/b", "")}, Hex("00000001 00000003 612F62 00000000"),
         R"({"parts":[{"content-type":"a/b","content":""}]})"},
        {"order kept", Parts{Part("x/1", "\xFF"), Part("x/2", ""), Part(text.c_str(), text)},
         Hex("00000003 00000003 782F31 00000001 FF 00000003 782F32 00000000") + Hex("00000006") + text +
             Hex("00000006") + text,
         R"({"parts":[{"content-type":"x/1","content":"/w=="},{"content-type":"x/2","content":""},)"
         R"({"content-type":")" +
             text + R"(","content":"aMOpbGxv"}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MultipartMessage message(c.parts);
        EXPECT_EQ(Encode(Binary(), message), c.binary);
        EXPECT_EQ(Encode(Json(), message), c.json);
        for (const auto& [codec, bytes] :
             {std::pair<const MessageCodec*, std::string>{&Binary(), c.binary}, {&Json(), c.json}}) {
            // Decoding into a target that already holds a part shows that decode replaces parts
            // instead of adding to them.
            MultipartMessage decoded = Target();
            Decode(*codec, bytes, decoded);
            EXPECT_EQ(Describe(decoded.GetParts()), Describe(c.parts));
        }
    }
}

TEST(MultipartMessageCodecTest, EmptyPartReferences) {
    MultipartMessage message(Parts{Part("a/b", "abc"), PartRef(), Part("c/d", "")});
    QX::MemoryOBinaryChannel output;
    // The binary encoder throws on the null reference, and the test requires that it has written
    // nothing when it does.
    ExpectFailure(Catch([&] { Binary().Encode(output, message); }), "NullReferenceException",
                  "Null reference.", -50);
    EXPECT_EQ(output.GetSize(), 0u) << "refused before anything is written";

    // The JSON encoder leaves the null reference out. Its output matches that of the message
    // without it.
    EXPECT_EQ(Encode(Json(), message),
              Encode(Json(), MultipartMessage(Parts{Part("a/b", "abc"), Part("c/d", "")})));
}

TEST(MultipartMessageCodecTest, JsonDecoderRefusesBadDocuments) {
    const std::string decodeFailure = "Failed to decode multipart message.";
    struct Bad {
        const char* name;
        std::string document;
        const char* exception;  // "" for the control case
        std::string text;
        bool cause;
    };
    // A cause is expected only with MessageCodecException. An empty content type surfaces as
    // IllegalArgumentException, and a non-object root or part as NullReferenceException, neither
    // with a cause.
    const Bad cases[] = {
        {"control", R"({"parts":[{"content-type":"a/b","content":"YWJj"}],"other":1})", "", "", false},
        {"not well formed", R"({"parts":[)", "MessageCodecException", decodeFailure, true},
        {"no parts", "{}", "MessageCodecException", decodeFailure, true},
        {"parts not an array", R"({"parts":{}})", "MessageCodecException", decodeFailure, true},
        {"no content", R"({"parts":[{"content-type":"a/b"}]})", "MessageCodecException", decodeFailure,
         true},
        {"content not text", R"({"parts":[{"content-type":"a/b","content":1}]})", "MessageCodecException",
         decodeFailure, true},
        {"content not Base64", R"({"parts":[{"content-type":"a/b","content":"YW*j"}]})",
         "MessageCodecException", decodeFailure, true},
        {"content badly padded", R"({"parts":[{"content-type":"a/b","content":"YWJ"}]})",
         "MessageCodecException", decodeFailure, true},
        {"second part bad",
         R"({"parts":[{"content-type":"a/b","content":""},{"content-type":"a/b","content":"!"}]})",
         "MessageCodecException", decodeFailure, true},
        {"empty content type", R"({"parts":[{"content-type":"","content":""}]})", "IllegalArgumentException",
         kEmptyType, false},
        {"array root", "[]", "NullReferenceException", "Null reference.", false},
        {"string root", R"("parts")", "NullReferenceException", "Null reference.", false},
        {"part not an object", R"({"parts":[{"content-type":"a/b","content":""},1]})",
         "NullReferenceException", "Null reference.", false},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartMessage target = Target();
        // Keeping the original reference lets the test check that a refused decode leaves the same
        // part object in place, not a copy.
        const PartRef held = target.GetParts()[0];
        const Failure failure = Catch([&] { Decode(Json(), c.document, target); });
        // Control case: the extra "other" member is ignored, and the old part is replaced by the
        // decoded one.
        if (*c.exception == '\0') {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(Describe(target.GetParts()), (std::vector<std::string>{"a/b=abc"}));
            continue;
        }
        EXPECT_EQ(failure.name, c.exception);
        EXPECT_EQ(failure.message, c.text);
        EXPECT_EQ(failure.code, failure.name == "MessageCodecException" ? -7003 : -50);
        EXPECT_EQ(!failure.cause.empty(), c.cause) << failure.cause;
        // ASSERT, so that index 0 on the next line is only read when one part is present.
        ASSERT_EQ(target.GetParts().GetSize(), 1u);
        EXPECT_EQ(target.GetParts()[0].Get(), held.Get());
        EXPECT_EQ(Describe(target.GetParts()), kTargetParts);
    }
}

TEST(MultipartMessageCodecTest, BinaryDecoderRefusesBadInput) {
    struct Bad {
        const char* name;
        std::string bytes;
        const char* exception;
        const char* text;  // nullptr: the text is the channel's own
    };
    // Lengths at the top of the 32-bit range, and a count one above the parts present, must fail
    // as IOException. Where the channel words its own message, only the name and code are checked.
    const Bad cases[] = {
        {"empty content type", Hex("00000001 00000000 00000000"), "IllegalArgumentException", kEmptyType},
        {"content type not UTF-8", Hex("00000001 00000002 C328 00000000"), "IOException", nullptr},
        {"count FFFFFFFF", Hex("FFFFFFFF 00000003 612F62 00000000"), "IOException", nullptr},
        {"count 80000000", Hex("80000000 00000003 612F62 00000001 61"), "IOException", nullptr},
        {"count too high by one", Hex("00000002 00000003 612F62 00000000"), "IOException", nullptr},
        {"content type size FFFFFFFF", Hex("00000001 FFFFFFFF 612F62"), "IOException", nullptr},
        {"content size FFFFFFFF", Hex("00000001 00000003 612F62 FFFFFFFF 616263"), "IOException", nullptr},
        {"content size 80000000", Hex("00000001 00000003 612F62 80000000 616263"), "IOException", nullptr},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartMessage target = Target();
        const Failure failure = Catch([&] { Decode(Binary(), c.bytes, target); });
        EXPECT_EQ(failure.name, c.exception);
        // IOException here carries -7003, and IllegalArgumentException carries -50.
        EXPECT_EQ(failure.code, failure.name == "IOException" ? -7003 : -50);
        if (c.text != nullptr) {
            EXPECT_EQ(failure.message, c.text);
        }
        EXPECT_EQ(Describe(target.GetParts()), kTargetParts);
    }
}

TEST(MultipartMessageCodecTest, EveryTruncatedBinaryEncodingFailsAndChangesNothing) {
    const MultipartMessage message(Parts{Part("a/b", "abc"), Part("c/d", ""), Part("e/f", "\x01")});
    // The encoding is 4 + 14 + 11 + 12 = 41 bytes, so the loop tries the 41 prefixes from empty
    // input up to one byte short.
    const std::string bytes = Encode(Binary(), message);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        MultipartMessage target = Target();
        const Failure failure =
            Catch([&] { Decode(Binary(), std::string_view(bytes).substr(0, cut), target); });
        EXPECT_EQ(failure.name, "IOException");
        EXPECT_EQ(failure.code, -7003);
        EXPECT_EQ(Describe(target.GetParts()), kTargetParts);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Building and taking apart

TEST(MultipartMessageBuilderTest, EncodesEachMessageIntoATaggedPart) {
    // The builder keeps the codec it is given and uses it for every appended message.
    MultipartMessageBuilder builder(BinaryCodec());
    EXPECT_TRUE(builder.Build().GetParts().IsEmpty());

    const BooleanMessage flag(true);
    const StringMessage text(QX::UniString("x"));
    // AppendMessage returns the builder, so calls chain. Each message becomes one part, typed with
    // the codec's content type for it and holding the codec's encoding of it.
    const MultipartMessage built = builder.AppendMessage(flag).AppendMessage(text).Build();
    EXPECT_EQ(Describe(built.GetParts()),
              (std::vector<std::string>{std::string(kBooleanBinary) + "=" + Hex("01"),
                                        std::string(kStringBinary) + "=" + Hex("00000001 78")}));
    ASSERT_EQ(built.GetParts().GetSize(), 2u);
    EXPECT_EQ(ToText(built.GetParts()[0]->GetContent()), Encode(Binary(), flag));
    EXPECT_EQ(ToText(built.GetParts()[1]->GetContent()), Encode(Binary(), text));

    // Build hands its parts over and leaves the builder empty, so a second Build gives no parts.
    EXPECT_TRUE(builder.Build().GetParts().IsEmpty());
    EXPECT_EQ(built.GetParts().GetSize(), 2u);  // the parts handed over stay with the built message
}

TEST(MultipartMessageBuilderTest, AFailedAppendAddsNoPart) {
    // typeid names are implementation-defined, so the expected text is built from the same call
    // rather than written out.
    const std::string timeName = typeid(TimeMessage).name();
    // Only two bytes are available here, and the third case's content is given 4u with this
    // channel.
    QX::MemoryIBinaryChannel dry("ab", 2);
    const MultipartMessage withEmptyReference(Parts{PartRef()});
    struct Case {
        const char* name;
        MessageCodec* codec;
        std::function<const Message&()> message;
        const char* exception;
        std::string text;  // "" when the text is the extension's own
    };
    const TimeMessage time(5);
    const BinaryMessage shortPayload(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(dry, 4u));
    // Three points of failure: no content type for the message, an encoder that throws before
    // writing, and one that throws after writing has begun. None of them may leave a part behind.
    const Case cases[] = {
        {"no extension", &JsonCodec(), [&]() -> const Message& { return time; }, "MessageCodecException",
         "Failed to get content type of message: '" + timeName +
             "': message content type extension is not found."},
        {"refused before writing", &BinaryCodec(), [&]() -> const Message& { return withEmptyReference; },
         "NullReferenceException", "Null reference."},
        {"failed after writing", &BinaryCodec(), [&]() -> const Message& { return shortPayload; },
         "IOException", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartMessageBuilder builder(*c.codec);
        // One good part first, so the test can tell that a failed append removes nothing earlier
        // and adds nothing.
        builder.AppendMessage(BooleanMessage(true));
        const Failure failure = Catch([&] { builder.AppendMessage(c.message()); });
        EXPECT_EQ(failure.name, c.exception);
        if (!c.text.empty()) {
            EXPECT_EQ(failure.message, c.text);
        }
        const MultipartMessage built = builder.Build();
        // Exactly the part from the successful append survives, holding the same bytes that codec
        // gives for that message.
        ASSERT_EQ(built.GetParts().GetSize(), 1u);
        EXPECT_EQ(ToText(built.GetParts()[0]->GetContent()), Encode(*c.codec, BooleanMessage(true)));
    }
}

namespace {

// The decoder's three public forms of decoding every part.
struct DecodeForm {
    const char* name;
    // Each form holds the same call for two targets and for three, so one test body can drive
    // every overload.
    std::function<void(MultipartMessageDecoder&, const MultipartMessage&, BooleanMessage&, StringMessage&)>
        two;
    std::function<void(MultipartMessageDecoder&, const MultipartMessage&, BooleanMessage&, StringMessage&,
                       UnsignedInteger32Message&)>
        three;
};

// Built once and reused. The three entries cover separate arguments, a braced list of pointers,
// and a PagedArray of pointers.
const std::vector<DecodeForm>& DecodeForms() {
    static const std::vector<DecodeForm> forms = {
        {"targets", [](auto& decoder, auto& message, auto& a, auto& b) { decoder.Decode(message, a, b); },
         [](auto& decoder, auto& message, auto& a, auto& b, auto& c) { decoder.Decode(message, a, b, c); }},
        {"list",
         [](auto& decoder, auto& message, auto& a, auto& b) {
             decoder.Decode(message, {&a, &b});
         },
         [](auto& decoder, auto& message, auto& a, auto& b, auto& c) {
             decoder.Decode(message, {&a, &b, &c});
         }},
        {"array",
         [](auto& decoder, auto& message, auto& a, auto& b) {
             decoder.Decode(message, Targets{&a, &b});
         },
         [](auto& decoder, auto& message, auto& a, auto& b, auto& c) {
             decoder.Decode(message, Targets{&a, &b, &c});
         }},
    };
    return forms;
}

// Three parts in a fixed order: boolean, string, then unsigned 32-bit. Each part is encoded and
// typed with the given codec.
MultipartMessage FlagTextNumber(MessageCodec& codec) {
    return MultipartMessageBuilder(codec)
        .AppendMessage(BooleanMessage(true))
        .AppendMessage(StringMessage(QX::UniString("x")))
        .AppendMessage(UnsignedInteger32Message(7u))
        .Build();
}

}  // namespace

TEST(MultipartMessageDecoderTest, DecodePartChecksIndexTypeAndReference) {
    MultipartMessageDecoder decoder(BinaryCodec());
    const MultipartMessage message = FlagTextNumber(BinaryCodec());

    BooleanMessage flag;
    // A part decodes into a target of matching type, chosen by its zero-based index.
    decoder.DecodePart(message, 0, flag);
    EXPECT_TRUE(flag.GetValue());

    UnsignedInteger32Message number(1u);
    // Index 3 is one past the last of the three parts. The failure leaves the target's value at 1.
    ExpectFailure(Catch([&] { decoder.DecodePart(message, 3, number); }), "MessageCodecException",
                  "Failed to decode multipart message part: the specified part not found.", -7003);
    EXPECT_EQ(number.GetValue(), 1u);
    decoder.DecodePart(message, 2, number);
    EXPECT_EQ(number.GetValue(), 7u);

    StringMessage text(QX::UniString("kept"));
    // Part 0 holds a boolean, so a string target is refused by content type, and its value is
    // kept.
    ExpectFailure(Catch([&] { decoder.DecodePart(message, 0, text); }), "MessageCodecException",
                  "Failed to decode multipart message part: content type missmatch.", -7003);
    EXPECT_EQ(text.GetValue(), "kept");

    const MultipartMessage holed(Parts{PartRef()});
    // A null part reference is refused with NullReferenceException, and the target is again left
    // as it was.
    ExpectFailure(Catch([&] { decoder.DecodePart(holed, 0, text); }), "NullReferenceException",
                  "Null reference.", -50);
    EXPECT_EQ(text.GetValue(), "kept");
}

TEST(MultipartMessageDecoderTest, DecodeChecksTheCountThenEachType) {
    MultipartMessageDecoder decoder(BinaryCodec());
    const MultipartMessage message = FlagTextNumber(BinaryCodec());
    const MultipartMessage swapped = MultipartMessageBuilder(BinaryCodec())
                                         .AppendMessage(BooleanMessage(true))
                                         .AppendMessage(UnsignedInteger32Message(7u))
                                         .AppendMessage(StringMessage(QX::UniString("x")))
                                         .Build();
    for (const DecodeForm& form : DecodeForms()) {
        SCOPED_TRACE(form.name);
        BooleanMessage flag(false);
        StringMessage text(QX::UniString("kept"));
        UnsignedInteger32Message number(1u);
        // Two targets against three parts: the count is checked before any part is decoded, so
        // neither target changes.
        ExpectFailure(Catch([&] { form.two(decoder, message, flag, text); }), "MessageCodecException",
                      "Failed to decode multipart message: message and part count missmatch.", -7003);
        EXPECT_FALSE(flag.GetValue());
        EXPECT_EQ(text.GetValue(), "kept");

        // Order boolean, integer, string against targets boolean, string, integer. Part 0 decodes,
        // part 1 fails the type check and decoding stops, so later targets keep their values.
        ExpectFailure(Catch([&] { form.three(decoder, swapped, flag, text, number); }),
                      "MessageCodecException", "Failed to decode multipart message: content type missmatch.",
                      -7003);
        EXPECT_TRUE(flag.GetValue());  // before the mismatch: decoded
        EXPECT_EQ(text.GetValue(), "kept");
        EXPECT_EQ(number.GetValue(), 1u);

        // Parts are never consumed: the same message decodes again, as often as wanted.
        for (int round = 0; round < 2; ++round) {
            BooleanMessage flagAgain(false);
            StringMessage textAgain;
            UnsignedInteger32Message numberAgain;
            // A fresh set of targets each round, so the values seen can only come from this
            // decode.
            form.three(decoder, message, flagAgain, textAgain, numberAgain);
            EXPECT_TRUE(flagAgain.GetValue());
            EXPECT_EQ(textAgain.GetValue(), "x");
            EXPECT_EQ(numberAgain.GetValue(), 7u);
        }
    }
}

TEST(MultipartMessageDecoderTest, PartsOfOneFormatDoNotDecodeWithTheOther) {
    const MultipartMessage fromJson = FlagTextNumber(JsonCodec());
    MultipartMessageDecoder decoder(BinaryCodec());
    BooleanMessage flag(false);
    StringMessage text(QX::UniString("kept"));
    UnsignedInteger32Message number(1u);
    ExpectFailure(Catch([&] { decoder.DecodePart(fromJson, 0, flag); }), "MessageCodecException",
                  "Failed to decode multipart message part: content type missmatch.", -7003);
    ExpectFailure(Catch([&] { decoder.Decode(fromJson, flag, text, number); }), "MessageCodecException",
                  "Failed to decode multipart message: content type missmatch.", -7003);
    // The mismatch is at part 0, so no target is written, the flag included.
    EXPECT_FALSE(flag.GetValue());
    EXPECT_EQ(text.GetValue(), "kept");
    EXPECT_EQ(number.GetValue(), 1u);
}

TEST(MultipartMessageDecoderTest, MixedMessagesSurviveBothMultipartFormats) {
    using Flags = QX::PagedArray<bool, 8>;
    // Contains both two-byte and four-byte UTF-8 sequences, which must pass through both formats
    // unchanged.
    const QX::UniString text("h\xC3\xA9llo \xF0\x9F\x98\x80");
    for (MessageCodec* codec : {&BinaryCodec(), &JsonCodec()}) {
        SCOPED_TRACE(codec == &BinaryCodec() ? "built in binary" : "built in JSON");
        const bool binary = codec == &BinaryCodec();
        const BooleanMessage flag(true);
        // The largest values of each type: 2^32 - 1 and 2^64 - 1.
        const UnsignedInteger32Message u32(4294967295u);
        const UnsignedInteger64Message u64(18446744073709551615ull);
        const StringMessage string(text);
        const BooleanListMessage flags(Flags{true, false, true});
        const ErrorMessage error(404, QX::UniString("Service not found."));
        // Appended only with the binary codec. The JSON codec finds no content type for
        // TimeMessage, as the failed-append test shows.
        const TimeMessage time(-1);  // binary only
        MultipartMessageBuilder builder(*codec);
        builder.AppendMessage(flag).AppendMessage(u32).AppendMessage(u64).AppendMessage(string);
        builder.AppendMessage(flags).AppendMessage(error);
        if (binary) {
            builder.AppendMessage(time);
        }
        const MultipartMessage built = builder.Build();

        // Through the binary multipart form, then through the JSON one.
        MultipartMessage viaBinary;
        // Parts go through both multipart wire formats in turn. Their types and bytes must then
        // match what the builder made, whichever codec built them.
        Decode(Binary(), Encode(Binary(), built), viaBinary);
        MultipartMessage viaJson;
        Decode(Json(), Encode(Json(), viaBinary), viaJson);
        EXPECT_EQ(Describe(viaJson.GetParts()), Describe(built.GetParts()));

        BooleanMessage flagOut;
        UnsignedInteger32Message u32Out;
        UnsignedInteger64Message u64Out;
        StringMessage stringOut;
        BooleanListMessage flagsOut;
        ErrorMessage errorOut;
        TimeMessage timeOut;
        Targets targets{&flagOut, &u32Out, &u64Out, &stringOut, &flagsOut, &errorOut};
        if (binary) {
            targets.Append(&timeOut);
        }
        // The decoder must use the same codec as the builder, since each part's type is that
        // codec's content type.
        const Failure failure = Catch([&] { MultipartMessageDecoder(*codec).Decode(viaJson, targets); });
        EXPECT_FALSE(failure.raised) << failure.message;
        EXPECT_TRUE(flagOut == flag);
        EXPECT_TRUE(u32Out == u32);
        EXPECT_TRUE(u64Out == u64);
        EXPECT_TRUE(stringOut == string);
        EXPECT_TRUE(flagsOut == flags);
        EXPECT_TRUE(errorOut == error);
        // With JSON no time part exists, so timeOut keeps its default value of 0.
        EXPECT_EQ(timeOut.GetValue(), binary ? -1 : 0);
    }
}

namespace {

// A caller's own codec: it names its content types itself and leaves the bytes to the binary codec.
class RenamingCodec final : public MessageCodec {
public:
    using MessageCodec::Decode;
    using MessageCodec::Encode;
    // Adds a prefix to the binary codec's content type. The bytes stay the same, but the type no
    // longer matches what the binary codec reports.
    QX::UniString GetContentType(const Message& message) const override {
        return QX::UniString("x-own/") + BinaryCodec().GetContentType(message);
    }
    // Both Encode and Decode hand over to the binary codec unchanged. The using-declarations above
    // keep the base class's other Encode and Decode overloads visible alongside these overrides.
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        BinaryCodec().Encode(channel, message);
    }
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        BinaryCodec().Decode(channel, message);
    }
};

}  // namespace

TEST(MultipartMessageDecoderTest, ACallersCodecNamesThePartsItChecks) {
    const RenamingCodec codec;
    const MultipartMessage message = MultipartMessageBuilder(codec)
                                         .AppendMessage(BooleanMessage(true))
                                         .AppendMessage(UnsignedInteger32Message(7u))
                                         .Build();
    // Builder and decoder both take part types from the codec's GetContentType, so the prefix
    // shows up in the stored type.
    EXPECT_EQ(message.GetParts()[0]->GetContentType(),
              QX::UniString("x-own/application/vnd.kolvenmark.varnhold.boolean+binary"));
    BooleanMessage flag(false);
    UnsignedInteger32Message number(1u);
    // Decoding works because this decoder asks the same codec for the types it checks.
    MultipartMessageDecoder(codec).Decode(message, flag, number);
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(number.GetValue(), 7u);
    // The library's own codec names the same messages differently.
    ExpectFailure(Catch([&] { MultipartMessageDecoder(BinaryCodec()).DecodePart(message, 0, flag); }),
                  "MessageCodecException", "Failed to decode multipart message part: content type missmatch.",
                  -7003);
}
