// The value messages (flag, numbers, time, text, list of flags) in both formats: exact encodings, round
// trips of edge values, refused input with its exception, and the target left unchanged by a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "MessageTestSupport.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using Flags = QX::PagedArray<bool, 8>;

// One message value with its two encodings ("" where the format does not exist for the class).
struct Case {
    const char* name;
    Factory make;   // the message with the value
    Factory empty;  // a fresh target of the same class
    // The exact bytes the binary codec must produce and accept. Numbers are big-endian. A string
    // or list starts with a four-byte count: the UTF-8 byte length for strings, or the entry count
    // for lists.
    std::string binary;
    // An empty text here means the class has no JSON form. The round-trip test then skips the JSON
    // half, as for the two time cases.
    std::string json;
};

std::vector<Case> Cases() {
    // Its UTF-8 length is 15 bytes: h 1, é 2, llo 3, space 1, € 3, space 1, emoji 4. That is the
    // 0000000F count in the "text" case.
    const QX::UniString text("h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80");  // non-ASCII, 1 to 4 byte forms
    // Worked values: u64 2^63 encodes as 80 and seven zero bytes. Time is signed, so -1 becomes
    // FFFFFFFF and the int minimum becomes 80000000. Three flags encode as a count of 3 followed
    // by one byte per flag: 01 00 01.
    return {
        {"false", Make<BooleanMessage>(false), Make<BooleanMessage>(), Hex("00"), R"({"value":false})"},
        {"true", Make<BooleanMessage>(true), Make<BooleanMessage>(), Hex("01"), R"({"value":true})"},
        {"u32 0", Make<UnsignedInteger32Message>(0u), Make<UnsignedInteger32Message>(), Hex("00000000"),
         R"({"value":0})"},
        {"u32 1", Make<UnsignedInteger32Message>(1u), Make<UnsignedInteger32Message>(), Hex("00000001"),
         R"({"value":1})"},
        {"u32 max", Make<UnsignedInteger32Message>(4294967295u), Make<UnsignedInteger32Message>(),
         Hex("FFFFFFFF"), R"({"value":4294967295})"},
        {"u64 2^63", Make<UnsignedInteger64Message>(std::uint64_t(1) << 63), Make<UnsignedInteger64Message>(),
         Hex("8000000000000000"), R"({"value":9223372036854775808})"},
        {"u64 max", Make<UnsignedInteger64Message>(std::numeric_limits<std::uint64_t>::max()),
         Make<UnsignedInteger64Message>(), Hex("FFFFFFFFFFFFFFFF"), R"({"value":18446744073709551615})"},
        {"time -1", Make<TimeMessage>(-1), Make<TimeMessage>(), Hex("FFFFFFFF"), ""},
        {"time min", Make<TimeMessage>(std::numeric_limits<int>::min()), Make<TimeMessage>(), Hex("80000000"),
         ""},
        {"empty string", Make<StringMessage>(QX::UniString()), Make<StringMessage>(), Hex("00000000"),
         R"({"value":""})"},
        {"text", Make<StringMessage>(text), Make<StringMessage>(), Hex("0000000F") + text.ToStdString(),
         "{\"value\":\"" + text.ToStdString() + "\"}"},
        {"escapes", Make<StringMessage>(QX::UniString("a\"b\\c\n")), Make<StringMessage>(),
         Hex("00000006") + "a\"b\\c\n", R"({"value":"a\"b\\c\n"})"},
        {"empty list", Make<BooleanListMessage>(Flags()), Make<BooleanListMessage>(), Hex("00000000"),
         R"({"value":[]})"},
        {"three flags", Make<BooleanListMessage>(Flags{true, false, true}), Make<BooleanListMessage>(),
         Hex("00000003 01 00 01"), R"({"value":[true,false,true]})"},
    };
}

}  // namespace

// These defaults are what a blank target from a no-argument factory holds before any decode fills
// it.
TEST(ValueMessageTest, DefaultsAreFalseZeroAndEmpty) {
    EXPECT_FALSE(BooleanMessage().GetValue());
    EXPECT_EQ(UnsignedInteger32Message().GetValue(), 0u);
    EXPECT_EQ(UnsignedInteger64Message().GetValue(), 0u);
    EXPECT_EQ(TimeMessage().GetValue(), 0);
    EXPECT_TRUE(StringMessage().GetValue().IsEmpty());
    EXPECT_TRUE(BooleanListMessage().GetValue().IsEmpty());
}

// GetValue hands out the message's own list, so Append changes the message itself, while SetValue
// swaps in a whole new list.
TEST(ValueMessageTest, ListCanBeEditedInPlaceAndReplacedWhole) {
    BooleanListMessage message(Flags{true});
    message.GetValue().Append(false);
    EXPECT_EQ(message.GetValue(), (Flags{true, false}));
    const Flags replacement{false};
    message.SetValue(replacement);
    EXPECT_EQ(message.GetValue(), replacement);
    // The copy gets its own list: appending to it leaves the original at the single flag that
    // SetValue gave it.
    BooleanListMessage copy(message);
    copy.GetValue().Append(true);
    EXPECT_EQ(message.GetValue().GetSize(), 1u);  // copies do not share the list
}

// Each case is checked both ways. Encoding must match the stored bytes exactly, and decoding those
// same bytes into a blank target must give a message Same as the original.
TEST(ValueMessageTest, EncodesExactlyAndRoundTripsInBothFormats) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto message = c.make();
        EXPECT_EQ(Encode(Binary(), *message), c.binary);
        auto decoded = c.empty();
        Decode(Binary(), c.binary, *decoded);
        EXPECT_TRUE(Same(*decoded, *message));
        // JSON is checked only where the case has a JSON text.
        if (!c.json.empty()) {
            EXPECT_EQ(Encode(Json(), *message), c.json);
            auto fromJson = c.empty();
            Decode(Json(), c.json, *fromJson);
            EXPECT_TRUE(Same(*fromJson, *message));
        }
    }
}

// A content type is a common prefix, then the class's type name, then a suffix of +binary or +json
// for the format.
TEST(ValueMessageTest, ContentTypes) {
    struct Expected {
        std::unique_ptr<Message> message;
        const char* typeName;
        // This flag is false only for time, which has no JSON form, so only its binary content
        // type is checked.
        bool json;
    };
    Expected cases[] = {
        {std::make_unique<BooleanMessage>(), "boolean", true},
        {std::make_unique<BooleanListMessage>(), "boolean-list", true},
        {std::make_unique<UnsignedInteger32Message>(), "unsigned-integer-32", true},
        {std::make_unique<UnsignedInteger64Message>(), "unsigned-integer-64", true},
        {std::make_unique<StringMessage>(), "string", true},
        {std::make_unique<TimeMessage>(), "time", false},
    };
    for (const Expected& c : cases) {
        const std::string prefix = std::string("application/vnd.kolvenmark.varnhold.") + c.typeName;
        EXPECT_EQ(Binary().GetContentType(*c.message).ToStdString(), prefix + "+binary");
        if (c.json) {
            EXPECT_EQ(Json().GetContentType(*c.message).ToStdString(), prefix + "+json");
        }
    }
}

// Encode, decode and content type all fail for time under JSON. After the failed decode the
// message still holds 5.
TEST(ValueMessageTest, TimeHasNoJsonForm) {
    TimeMessage message(5);
    // The text that typeid gives is implementation-defined, so the expected message is built from
    // it rather than written out.
    const std::string name = typeid(TimeMessage).name();
    EXPECT_EQ(Catch([&] { Encode(Json(), message); }).message,
              "Failed to encode message: '" + name + "': message encoder extension is not found.");
    EXPECT_EQ(Catch([&] { Decode(Json(), "{\"value\":1}", message); }).message,
              "Failed to decode message: '" + name + "': message decoder extension is not found.");
    EXPECT_EQ(Catch([&] { Json().GetContentType(message); }).message,
              "Failed to get content type of message: '" + name +
                  "': message content type extension is not found.");
    EXPECT_EQ(message.GetValue(), 5);
}

// Each input must be refused with IOException. The target must then still be Same as a second
// message built by the same factory, so a refused decode leaves no trace.
TEST(ValueMessageTest, MalformedBinaryValuesAreRefused) {
    struct Bad {
        const char* name;
        Factory target;
        std::string bytes;
    };
    // Flag bytes other than 00 and 01 are refused. In the list case the count is 2 and the first
    // flag is valid, so the refusal comes after one entry was read, yet the list must still be
    // {true}. C3 28 is a lead byte without its continuation byte, and ED A0 80 is a UTF-16
    // surrogate, which UTF-8 does not allow.
    const Bad cases[] = {
        {"flag 2", Make<BooleanMessage>(true), Hex("02")},
        {"list flag FF", Make<BooleanListMessage>(Flags{true}), Hex("00000002 01 FF")},
        {"string not UTF-8", Make<StringMessage>(QX::UniString("kept")), Hex("00000002 C3 28")},
        {"string surrogate", Make<StringMessage>(QX::UniString("kept")), Hex("00000003 ED A0 80")},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = c.target();
        const Failure failure = Catch([&] { Decode(Binary(), c.bytes, *target); });
        EXPECT_EQ(failure.name, "IOException");
        EXPECT_TRUE(Same(*target, *c.target()));
    }
}

// Each count announces far more entries than the two bytes that follow; FFFFFFFF, for example, is
// 4294967295. The decode must end with IOException when the input runs out, and both the list and
// the string keep their earlier values.
TEST(ValueMessageTest, HostileCountsFailAtTheEndOfInput) {
    // 80000000 has only the top bit set, so it would read as negative if taken as a signed 32-bit
    // number.
    for (const char* count : {"FFFFFFFF", "FFFFFFFE", "80000000"}) {
        SCOPED_TRACE(count);
        BooleanListMessage list(Flags{true});
        EXPECT_EQ(Catch([&] { Decode(Binary(), Hex(std::string(count) + "01 00"), list); }).name,
                  "IOException");
        EXPECT_EQ(list.GetValue(), (Flags{true}));
        StringMessage text(QX::UniString("kept"));
        EXPECT_EQ(Catch([&] { Decode(Binary(), Hex(std::string(count) + "61 62"), text); }).name,
                  "IOException");
        EXPECT_EQ(text.GetValue(), "kept");
    }
}

TEST(ValueMessageTest, JsonDecodersRefuseBadDocuments) {
    // Some roots are not objects: an array, a bare string or a bare number. These end in
    // NullReferenceException rather than MessageCodecException. Numbers written with a fraction or
    // an exponent are refused for u32 even when the value is whole, such as 1.0 or 1e2. A value
    // one past the maximum of the type is refused, and so is a repeated member.
    const RefusedJson cases[] = {
        {"control", Make<BooleanMessage>(true), R"({"value":false,"other":1})", "", ""},
        {"not JSON", Make<BooleanMessage>(true), "{value:", "MessageCodecException",
         "Failed to decode boolean message."},
        {"empty object", Make<BooleanMessage>(true), "{}", "MessageCodecException",
         "Failed to decode boolean message."},
        {"wrong kind", Make<BooleanMessage>(true), R"({"value":1})", "MessageCodecException",
         "Failed to decode boolean message."},
        {"array root", Make<BooleanMessage>(true), "[true]", "NullReferenceException", "Null reference."},
        {"string root", Make<StringMessage>(QX::UniString("kept")), R"("value")", "NullReferenceException",
         "Null reference."},
        {"number root", Make<UnsignedInteger32Message>(3u), "7", "NullReferenceException", "Null reference."},
        {"u32 negative", Make<UnsignedInteger32Message>(3u), R"({"value":-1})", "MessageCodecException",
         "Failed to decode unsigned integer 32 message."},
        {"u32 2^32", Make<UnsignedInteger32Message>(3u), R"({"value":4294967296})", "MessageCodecException",
         "Failed to decode unsigned integer 32 message."},
        {"u32 fraction", Make<UnsignedInteger32Message>(3u), R"({"value":1.0})", "MessageCodecException",
         "Failed to decode unsigned integer 32 message."},
        {"u32 exponent", Make<UnsignedInteger32Message>(3u), R"({"value":1e2})", "MessageCodecException",
         "Failed to decode unsigned integer 32 message."},
        {"u64 2^64", Make<UnsignedInteger64Message>(3ull), R"({"value":18446744073709551616})",
         "MessageCodecException", "Failed to decode unsigned integer 64 message."},
        {"u64 negative", Make<UnsignedInteger64Message>(3ull), R"({"value":-5})", "MessageCodecException",
         "Failed to decode unsigned integer 64 message."},
        {"string number", Make<StringMessage>(QX::UniString("kept")), R"({"value":5})",
         "MessageCodecException", "Failed to decode string message."},
        {"list not array", Make<BooleanListMessage>(Flags{true}), R"({"value":true})",
         "MessageCodecException", "Failed to decode boolean list message."},
        {"list element", Make<BooleanListMessage>(Flags{true}), R"({"value":[true,1]})",
         "NullReferenceException", "Null reference."},
        {"duplicate member", Make<BooleanMessage>(true), R"({"value":false,"value":true})",
         "MessageCodecException", "Failed to decode boolean message."},
    };
    ExpectJsonRefusals(cases);
}

// Decoding an empty JSON array must drop both earlier flags, not merge with them. The space after
// the colon shows that whitespace inside the document is accepted.
TEST(ValueMessageTest, JsonListDecodeReplacesTheWholeList) {
    BooleanListMessage message(Flags{true, true});
    Decode(Json(), R"({"value": []})", message);
    EXPECT_TRUE(message.GetValue().IsEmpty());
}
