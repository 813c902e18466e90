// What the JSON parser refuses, with the exact error: nesting past the limit, what this system never
// sends, documents above the size limit and any mode other than strict.
#include <gtest/gtest.h>

#include <string>

#include "JSONTestSupport.h"
#include "Support/ShortReadChannel.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

using JSONTest::Accepts;
using JSONTest::ExpectJSONError;
using JSONTest::ExpectThrow;
using JSONTest::NestedArrays;
using JSONTest::Parse;

// Each case sits either exactly at MaxNestingDepth or one level past it. Arrays and objects are
// both covered, with a number or an empty container innermost, so the limit is checked on both
// sides for both kinds of container.
TEST(JDOMParser, AppliesTheNestingLimitExactly) {
    const unsigned int limit = JSON::JDOMParser::MaxNestingDepth;
    std::string objects;
    // Each pass opens one object with the five-character prefix `{"a":`, so `objects` leaves
    // `limit` objects waiting for a value.
    for (unsigned int i = 0; i < limit; ++i) {
        objects += "{\"a\":";
    }
    const std::string objectsClose(limit, '}');
    const std::string tooDeep =
        "Failed to parse JSON: The JSON document was too deep (too many nested objects and arrays).";
    // The object case with an empty innermost drops the last `{"a":` and one closing brace and
    // puts `{}` in their place, keeping `limit` levels; with a limit of 3 the text is
    // {"a":{"a":{}}}.
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"arrays at the limit around a number", NestedArrays(limit, "7"), true},
        {"arrays at the limit, innermost empty", NestedArrays(limit, ""), true},
        {"objects at the limit around a number", objects + "7" + objectsClose, true},
        {"objects at the limit, innermost empty",
         objects.substr(0, objects.size() - 5) + "{}" + objectsClose.substr(1), true},
        {"one array more around a number", NestedArrays(limit + 1, "7"), false},
        {"one array more, innermost empty", NestedArrays(limit + 1, ""), false},
        {"one object more, innermost empty", objects + "{}" + objectsClose, false},
        {"one object more around a number", objects + "{\"a\":7}" + objectsClose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NE(Parse(c.text), nullptr);
        } else {
            // A refused case must fail with the exact depth message, not with some other parse
            // error.
            ExpectJSONError([&] { (void)Parse(c.text); }, tooDeep);
        }
    }
}

// Both texts are 100000 levels deep, the first left unclosed. Accepts catches only JSONException,
// so each must end in that exception for the test to pass.
TEST(JDOMParser, RefusesAHundredThousandOpenBracketsCleanly) {
    EXPECT_FALSE(Accepts(std::string(100000, '[')));
    EXPECT_FALSE(Accepts(NestedArrays(100000, "")));
}

TEST(JDOMParser, RefusesWhatThisSystemNeverSends) {
    // `large` holds members m0 to m39, each followed by a comma. A case completes it with one
    // member and the closing brace: "m7" repeats a name and "m40" does not.
    std::string large = "{";
    for (int i = 0; i < 40; ++i) {
        large += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // null: accepted
    } cases[] = {
        {"control", R"({"a":1,"b":{"a":2},"c":[{"a":3}]})", nullptr},
        {"duplicate in a small object", R"({"a":1,"b":2,"a":3})",
         "Failed to parse JSON: duplicate member name 'a'."},
        {"duplicate written with an escape", R"({"\u0061":1,"a":2})",
         "Failed to parse JSON: duplicate member name 'a'."},
        {"duplicate in a nested object", R"([{"x":{"y":1,"y":1}}])",
         "Failed to parse JSON: duplicate member name 'y'."},
        {"duplicate in a large object", large + "\"m7\":0}",
         "Failed to parse JSON: duplicate member name 'm7'."},
        {"large object without duplicates", large + "\"m40\":0}", nullptr},
        {"lone high surrogate", R"(["\ud800"])", "Failed to parse JSON: Problem while parsing a string."},
        {"lone low surrogate", R"(["\udc00"])", "Failed to parse JSON: Problem while parsing a string."},
        {"high surrogate and a letter", R"(["\ud800\u0041"])",
         "Failed to parse JSON: Problem while parsing a string."},
        {"surrogate escape in a name", R"({"\udd1e":1})",
         "Failed to parse JSON: Problem while parsing a string."},
        {"invalid UTF-8", "[\"\xC3\x28\"]", "Failed to parse JSON: The input is not valid UTF-8."},
        {"empty text", "", "Failed to parse JSON: Empty: no JSON found."},
        {"two documents", "[] []",
         "Failed to parse JSON: The JSON document has an improper structure: missing or superfluous commas, "
         "braces, missing keys, etc."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == nullptr) {
            EXPECT_NE(Parse(c.text), nullptr);
        } else {
            ExpectJSONError([&] { (void)Parse(c.text); }, c.error);
        }
    }
}

TEST(JDOMParser, RefusesDocumentsAboveTheSizeLimit) {
    const char* tooLarge = "Failed to parse JSON: the document is larger than 67108864 bytes.";
    JSON::JDOMParser parser;
    // The text is exactly MaxDocumentSize bytes: one bracket, MaxDocumentSize - 2 spaces and one
    // bracket. The next block adds one space, and that one byte too many must be refused both from
    // a channel and from a string.
    const std::string text = "[" + std::string(JSON::JDOMParser::MaxDocumentSize - 2, ' ') + "]";
    {
        QX::MemoryIBinaryChannel channel(text);
        EXPECT_NE(parser.Parse(channel, false), nullptr);
    }
    {
        const std::string larger = text + " ";
        QX::MemoryIBinaryChannel channel(larger);
        ExpectJSONError([&] { (void)parser.Parse(channel, false); }, tooLarge);
        ExpectJSONError([&] { (void)parser.Parse(larger); }, tooLarge);
    }
    {
        // A peer that never stops sending is cut off instead of filling memory.
        auto endless = TestSupport::ShortReadChannel::Repeating(" ", 1 << 20);
        // The limit also applies when the channel never reports an end, so the parse is stopped by
        // the size alone.
        ExpectJSONError([&] { (void)parser.Parse(endless, false); }, tooLarge);
    }
    // The same parser still parses a small document after the refusals.
    EXPECT_EQ(JSON::NumberValue::Cast(parser.Parse("7"))->GetUnsignedInt(), 7u);
}

// Passing true as the mode is refused with IllegalArgumentException and code -50.
TEST(JDOMParser, SupportsOnlyStrictParsing) {
    QX::MemoryIBinaryChannel channel(std::string_view("{}"));
    JSON::JDOMParser parser;
    ExpectThrow<QX::IllegalArgumentException>([&] { (void)parser.Parse(channel, true); },
                                              "Invalid parser mode: only strict parsing is supported.", -50);
    // Position 0 shows the refusal came before any byte was read.
    EXPECT_EQ(channel.GetPosition(), 0u);
}
