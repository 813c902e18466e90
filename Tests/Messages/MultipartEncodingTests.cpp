// Both wire formats of the multipart message: exact bytes, and refused input that leaves the target as it
// was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MultipartTestSupport.h"

using namespace MessageTest;
using namespace MultipartTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

// A target that already holds a part, so that a decode that replaces nothing, or too much, shows.
MultipartMessage Target() {
    // The old part's type and content appear in no test case, so any part of it left after a
    // decode shows in Describe's output.
    return MultipartMessage(Parts{Part("old/part", "old")});
}

// What Describe gives for an untouched Target(). Each refusal test compares against it to show
// that a failed decode left the target as it was.
const std::vector<std::string> TargetParts = {"old/part=old"};

}  // namespace

// Each format names multipart messages with its own content type. An empty message is enough to
// ask for it.
TEST(MultipartMessageCodecTest, ContentTypes) {
    const MultipartMessage message;
    EXPECT_EQ(Binary().GetContentType(message).ToStdString(),
              "application/vnd.kolvenmark.varnhold.multipart+binary");
    EXPECT_EQ(Json().GetContentType(message).ToStdString(),
              "application/vnd.kolvenmark.varnhold.multipart+json");
}

TEST(MultipartMessageCodecTest, EncodesExactlyAndDecodesInBothFormats) {
    // The string is six bytes: one letter, a two-byte UTF-8 sequence, then three letters. That is
    // why its length fields in the binary case read 00000006.
    const std::string text = "h\xC3\xA9llo";  // content type and content are kept byte for byte
    struct Case {
        const char* name;
        Parts parts;
        std::string binary;
        std::string json;
    };
    // Binary layout: a four-byte big-endian part count, then for each part a four-byte length with
    // the content type bytes, and a four-byte length with the content bytes. For "one part" that
    // gives count 1, length 3 with the type, length 3 with the content. JSON carries content as
    // Base64 text, so one byte becomes four characters ending in "==".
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
    // Each case must encode to exactly the expected bytes in both formats, and each of those
    // encodings must decode back to the same parts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MultipartMessage message(c.parts);
        EXPECT_EQ(Encode(Binary(), message), c.binary);
        EXPECT_EQ(Encode(Json(), message), c.json);
        for (const auto& [codec, bytes] :
             {std::pair<const MessageCodec*, std::string>{&Binary(), c.binary}, {&Json(), c.json}}) {
            // Decoding into a target that already holds a part shows that a decode replaces the
            // parts rather than appending to them.
            MultipartMessage decoded = Target();
            Decode(*codec, bytes, decoded);
            EXPECT_EQ(Describe(decoded.GetParts()), Describe(c.parts));
        }
    }
}

TEST(MultipartMessageCodecTest, EmptyPartReferences) {
    MultipartMessage message(Parts{Part("a/b", "abc"), PartRef(), Part("c/d", "")});
    QX::MemoryOBinaryChannel output;
    // A null part reference makes the binary encoder throw NullReferenceException, and the test
    // requires that nothing is written first.
    ExpectFailure(Catch([&] { Binary().Encode(output, message); }), "NullReferenceException",
                  "Null reference.", -50);
    EXPECT_EQ(output.GetSize(), 0u) << "refused before anything is written";

    // The JSON encoder does not throw on the null reference. Its output must equal that of the
    // same message without it.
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
    // Only MessageCodecException cases carry a cause. An empty content type comes through as
    // IllegalArgumentException, and a root or part that is not an object comes through as
    // NullReferenceException, both without a cause.
    const Bad cases[] = {
        {"control", R"({"parts":[{"content-type":"a/b","content":"YWJj"}],"other":1})", "", "", false},
        {"not well formed", R"({"parts":[)", "MessageCodecException", decodeFailure, true},
        {"no parts", "{}", "MessageCodecException", decodeFailure, true},
        {"parts not an array", R"({"parts":{}})", "MessageCodecException", decodeFailure, true},
        {"no content", R"({"parts":[{"content-type":"a/b"}]})", "MessageCodecException", decodeFailure, true},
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
         EmptyType, false},
        {"array root", "[]", "NullReferenceException", "Null reference.", false},
        {"string root", R"("parts")", "NullReferenceException", "Null reference.", false},
        {"part not an object", R"({"parts":[{"content-type":"a/b","content":""},1]})",
         "NullReferenceException", "Null reference.", false},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartMessage target = Target();
        // The held reference lets the test check that a refused decode keeps the very same part
        // object, not just an equal one.
        const PartRef held = target.GetParts()[0];
        const Failure failure = Catch([&] { Decode(Json(), c.document, target); });
        // Control case: the unknown "other" member is ignored, and the old part is replaced by the
        // decoded one.
        if (*c.exception == '\0') {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_EQ(Describe(target.GetParts()), (std::vector<std::string>{"a/b=abc"}));
            continue;
        }
        EXPECT_EQ(failure.name, c.exception);
        EXPECT_EQ(failure.message, c.text);
        // The expected code follows the exception name: -7003 for MessageCodecException and -50
        // for the others.
        EXPECT_EQ(failure.code, failure.name == "MessageCodecException" ? -7003 : -50);
        EXPECT_EQ(!failure.cause.empty(), c.cause) << failure.cause;
        // ASSERT rather than EXPECT, so that the index on the next line is only taken when exactly
        // one part is there.
        ASSERT_EQ(target.GetParts().GetSize(), 1u);
        EXPECT_EQ(target.GetParts()[0].Get(), held.Get());
        EXPECT_EQ(Describe(target.GetParts()), TargetParts);
    }
}

TEST(MultipartMessageCodecTest, BinaryDecoderRefusesBadInput) {
    struct Bad {
        const char* name;
        std::string bytes;
        const char* exception;
        const char* text;  // nullptr: the text is the channel's own
    };
    // Counts and sizes at the top of the 32-bit range, and a count one higher than the parts
    // present, must all fail as IOException. The text is not checked where the channel supplies
    // its own message.
    const Bad cases[] = {
        {"empty content type", Hex("00000001 00000000 00000000"), "IllegalArgumentException", EmptyType},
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
        // Here IOException carries -7003, and IllegalArgumentException, raised for the empty
        // content type, carries -50.
        EXPECT_EQ(failure.code, failure.name == "IOException" ? -7003 : -50);
        if (c.text != nullptr) {
            EXPECT_EQ(failure.message, c.text);
        }
        EXPECT_EQ(Describe(target.GetParts()), TargetParts);
    }
}

// The message encodes to 4 + (4+3+4+3) + (4+3+4+0) + (4+3+4+1) = 41 bytes. Cuts 0 to 40 give 41
// prefixes, from empty input to one byte short, and each must fail as IOException without touching
// the target.
TEST(MultipartMessageCodecTest, EveryTruncatedBinaryEncodingFailsAndChangesNothing) {
    const MultipartMessage message(Parts{Part("a/b", "abc"), Part("c/d", ""), Part("e/f", "\x01")});
    const std::string bytes = Encode(Binary(), message);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        MultipartMessage target = Target();
        const Failure failure =
            Catch([&] { Decode(Binary(), std::string_view(bytes).substr(0, cut), target); });
        EXPECT_EQ(failure.name, "IOException");
        EXPECT_EQ(failure.code, -7003);
        EXPECT_EQ(Describe(target.GetParts()), TargetParts);
    }
}
