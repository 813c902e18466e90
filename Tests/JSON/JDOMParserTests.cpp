/*
 * Checks the JSON parser end to end: which texts it accepts or refuses and with what message, how
 * parsed numbers convert to each integer type and to double, how it reads channels in short reads
 * or without end, and how the trees it builds share one reference count and outlive the parser.
 * Parse from JSONTestSupport is the entry point for most cases. Accepts turns its outcome into a
 * bool, and Outcome turns it into a string that can be compared. TrickleChannel feeds the parser a
 * few bytes per read. The tree and allocation tests check that parses on one thread reuse buffers
 * without harming earlier trees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/NullValue.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "JSONTestSupport.h"
#include "Support/AllocationCounting.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/NullReferenceException.h"

using JSONTest::ExpectJSONError;
using JSONTest::ExpectThrow;
using JSONTest::NestedArrays;
using JSONTest::Parse;

namespace {

// Binary mode passes carriage returns and any invalid UTF-8 in the suite files to the parser
// unchanged.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Answers whether Parse succeeds. A refusal must be a JSONException whose message starts with the
// 22-character prefix "Failed to parse JSON: ". Any other exception type is not caught here and
// fails the calling test.
bool Accepts(std::string_view text) {
    try {
        (void)Parse(text);
        return true;
    } catch (const JSON::JSONException& e) {
        EXPECT_EQ(e.GetMessage().ToStringView().substr(0, 22), "Failed to parse JSON: ");
        return false;
    }
}

// A channel without a window that hands out at most `chunk` bytes per read and cannot tell what remains;
// with `endless` set it repeats its text forever.
class TrickleChannel final : public QX::IBinaryChannel {
public:
    TrickleChannel(std::string text, unsigned int chunk, bool endless = false)
        : text_(std::move(text)), chunk_(chunk), endless_(endless) {}
    using QX::IBinaryChannel::Read;
    // Each read copies min(size, chunk, remaining) bytes. Without `endless`, a read returns 0 once
    // the text is used up, which is the end of the data. With `endless`, the position goes back to
    // the start before copying, so for a non-empty text a read never returns 0.
    unsigned int Read(char* buffer, unsigned int size, int) override {
        if (endless_ && position_ == text_.size()) {
            position_ = 0;
        }
        const auto count =
            static_cast<unsigned int>(std::min<std::size_t>({size, chunk_, text_.size() - position_}));
        std::memcpy(buffer, text_.data() + position_, count);
        position_ += count;
        return count;
    }
    // Reports UnknownAvailable, so the channel gives no hint of how many bytes remain.
    unsigned int Available() override { return UnknownAvailable; }
    void Close() override {}

private:
    std::string text_;
    std::size_t chunk_;
    bool endless_;
    std::size_t position_ = 0;
};

}  // namespace


// Files are judged by the first letter of their name: y must be accepted, n refused, and i as
// recorded here; other prefixes are skipped.
TEST(JDOMParser, DecidesTheConformanceSuite) {
    // The outcome for each file the suite leaves to the implementation.
    const std::map<std::string, bool> implementationDefined = {
        // Numbers beyond a double's range or 64-bit integers are refused; underflow reads as 0.
        {"i_number_double_huge_neg_exp.json", true},
        {"i_number_huge_exp.json", false},
        {"i_number_neg_int_huge_exp.json", false},
        {"i_number_pos_double_huge_exp.json", false},
        {"i_number_real_neg_overflow.json", false},
        {"i_number_real_pos_overflow.json", false},
        {"i_number_real_underflow.json", true},
        {"i_number_too_big_neg_int.json", false},
        {"i_number_too_big_pos_int.json", false},
        {"i_number_very_big_negative_int.json", false},
        // Escapes of unpaired surrogates and text that is not UTF-8 are refused.
        {"i_object_key_lone_2nd_surrogate.json", false},
        {"i_string_1st_surrogate_but_2nd_missing.json", false},
        {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
        {"i_string_UTF-16LE_with_BOM.json", false},
        {"i_string_UTF-8_invalid_sequence.json", false},
        {"i_string_UTF8_surrogate_U+D800.json", false},
        {"i_string_incomplete_surrogate_and_escape_valid.json", false},
        {"i_string_incomplete_surrogate_pair.json", false},
        {"i_string_incomplete_surrogates_escape_valid.json", false},
        {"i_string_invalid_lonely_surrogate.json", false},
        {"i_string_invalid_surrogate.json", false},
        {"i_string_invalid_utf-8.json", false},
        {"i_string_inverted_surrogates_U+1D11E.json", false},
        {"i_string_iso_latin_1.json", false},
        {"i_string_lone_second_surrogate.json", false},
        {"i_string_lone_utf8_continuation_byte.json", false},
        {"i_string_not_in_unicode_range.json", false},
        {"i_string_overlong_sequence_2_bytes.json", false},
        {"i_string_overlong_sequence_6_bytes.json", false},
        {"i_string_overlong_sequence_6_bytes_null.json", false},
        {"i_string_truncated-utf-8.json", false},
        {"i_string_utf16BE_no_BOM.json", false},
        {"i_string_utf16LE_no_BOM.json", false},
        {"i_structure_500_nested_arrays.json", true},
        // A byte order mark is not JSON text.
        {"i_structure_UTF-8_BOM_empty_object.json", false},
    };
    // Valid JSON that this system refuses on purpose: two members of the same name in one object.
    const std::map<std::string, std::string> refusedDuplicates = {
        {"y_object_duplicated_key.json", "Failed to parse JSON: duplicate member name 'a'."},
        {"y_object_duplicated_key_and_value.json", "Failed to parse JSON: duplicate member name 'a'."},
    };
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VARNHOLD_JSON_TEST_SUITE_DIR)) {
        files.push_back(entry.path());
    }
    // directory_iterator gives no fixed order, so sorting makes failures come out in the same
    // order on each run.
    std::sort(files.begin(), files.end());
    // Stops on an empty or wrong directory, where every check below would pass without testing
    // anything.
    ASSERT_GT(files.size(), 300u);
    std::size_t decided = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const std::string text = ReadFile(path);
        // The duplicate-name files start with y, so they are taken out before the prefix check
        // sends them to Accepts.
        if (refusedDuplicates.count(name) != 0) {
            ExpectJSONError([&] { (void)Parse(text); }, refusedDuplicates.at(name));
        } else if (name[0] == 'y') {
            EXPECT_TRUE(Accepts(text));
        } else if (name[0] == 'n') {
            EXPECT_FALSE(Accepts(text));
        } else if (name[0] == 'i') {
            // An i file with no recorded outcome stops the test instead of being counted either
            // way.
            ASSERT_EQ(implementationDefined.count(name), 1u) << "no outcome recorded";
            EXPECT_EQ(Accepts(text), implementationDefined.at(name));
            ++decided;
        }
    }
    // Each counted file is in the map and file names are unique in a directory, so equal counts
    // mean every recorded outcome met a file of the suite.
    EXPECT_EQ(decided, implementationDefined.size());
}

// What parsing makes of a text: the tree written back compactly, or the error.
std::string Outcome(std::string_view text) {
    try {
        const auto tree = Parse(text);
        QX::MemoryOBinaryChannel output;
        {
            // The writer lives in its own block, so it is destroyed before ToString reads the
            // output.
            JSON::SAJWriter writer(output, false, 10);
            writer.Write(tree);
        }
        return "tree " + output.ToString();
    } catch (const JSON::JSONException& e) {
        return "error " + e.GetMessage().ToStdString();
    }
}

// Small documents of plain text are read by a scanner of their own; the same document followed by enough
// white space to be large goes through the vectorised parser. Both must agree on every document: the
// same tree, or the same error.
TEST(JDOMParser, SmallAndLargeDocumentsAgree) {
    // One space more than SmallDocumentLimit puts text + padding above the limit whatever the
    // length of text, even for the empty text. Trailing white space does not change what a valid
    // document means.
    const std::string padding(JSON::Detail::SmallDocumentLimit + 1, ' ');
    std::vector<std::string> texts = {
        R"({"a":1})", " [ -12 ,\t0 ,\n123456789012345678\r] ", "123456789012345678", "1234567890123456789",
        R"({"":99452448746949672920})", "-999999999999999999", "-9999999999999999999",
        "-9223372036854775808", "18446744073709551615", "-0", "-01", "01", "0", "-", "1.0", "1e5", "1E5",
        "[1,]", R"({"a":1,})", R"({"a" 1})", R"({"a":1 "b":2})", "truex", "true", "false", "null",
        R"([true"x"])", R"([1"x"])", "[nul]", R"({"a":1,"a":2})", R"({"a":{"a":{}},"b":[[],{}]})",
        R"({"":0,"b":""})", R"("\u0041")", R"("a\"b")", "\"\xC3\xA9\"", "\"\x7f\"", "\"\x1f\"",
        std::string("[\"a\0b\"]", 7), std::string("[1,\0]", 5), "", " ", "[1 2]", R"({"a":"b"}x)",
        R"({"a":"b"}})", "[]]", "[", "{", R"({"a")", R"({"a":)", R"({1:2})", "[-]", "[--1]", "[+1]",
        "[1,,2]", "[.5]", "[5.]", R"("abc)", "\"", "nul", "[tru]", "[true false]",
    };
    // Nested arrays at three neighbouring depths, each once around a number and once with the
    // innermost array empty.
    for (unsigned int depth : {31u, 32u, 33u}) {
        texts.push_back(JSONTest::NestedArrays(depth, "7"));
        texts.push_back(JSONTest::NestedArrays(depth, ""));
    }
    // Every suite file is added as well, so the two readers are compared on each accepted and each
    // refused case there.
    for (const auto& entry : std::filesystem::directory_iterator(VARNHOLD_JSON_TEST_SUITE_DIR)) {
        texts.push_back(ReadFile(entry.path()));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "text: " << text);
        // Errors must match word for word; it is not enough that both are errors.
        EXPECT_EQ(Outcome(text), Outcome(text + padding));
    }
}

// Covers both sides of MaxNestingDepth for arrays and objects, with a number or an empty container
// innermost.
TEST(JDOMParser, AppliesTheNestingLimitExactly) {
    const unsigned int limit = JSON::JDOMParser::MaxNestingDepth;
    std::string objects;
    // Each pass adds one five-character `{"a":`, so `objects` opens `limit` objects.
    for (unsigned int i = 0; i < limit; ++i) {
        objects += "{\"a\":";
    }
    const std::string objectsClose(limit, '}');
    const std::string tooDeep =
        "Failed to parse JSON: The JSON document was too deep (too many nested objects and arrays).";
    // The object case with an empty innermost swaps the last `{"a":` for `{}` and drops one
    // closing brace, keeping `limit` levels; with a limit of 3 it reads {"a":{"a":{}}}.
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
            // Refusals must carry the exact depth message, not another parse error.
            ExpectJSONError([&] { (void)Parse(c.text); }, tooDeep);
        }
    }
}

// Both texts are 100000 levels deep, one left unclosed. Each must end in a JSONException, which
// Accepts turns into false.
TEST(JDOMParser, RefusesAHundredThousandOpenBracketsCleanly) {
    EXPECT_FALSE(Accepts(std::string(100000, '[')));
    EXPECT_FALSE(Accepts(NestedArrays(100000, "")));
}

// Each case pairs a text with its unsigned int and std::uint64_t result or error. unsigned int
// takes 4294967295 and refuses 4294967296. Negative numbers fail both conversions. A fraction or
// an exponent, as in 1e2 or -0.0, makes a number non-integer even when its value is whole.
TEST(JDOMParser, ConvertsNumbersOnlyWhenTheyFitExactly) {
    const char* notInteger = "Number is not an integer.";
    const char* uintRange = "Number is out of range for unsigned int.";
    const char* uint64Range = "Number is out of range for std::uint64_t.";
    struct Case {
        const char* text;
        unsigned long long asUnsignedInt;  // when `uintError` is null
        const char* uintError;
        unsigned long long asUnsignedInt64;  // when `uint64Error` is null
        const char* uint64Error;
    } cases[] = {
        {"0", 0, nullptr, 0, nullptr},
        {"-0", 0, nullptr, 0, nullptr},
        {"2147483647", 2147483647u, nullptr, 2147483647u, nullptr},
        {"2147483648", 2147483648u, nullptr, 2147483648u, nullptr},
        {"4294967295", 4294967295u, nullptr, 4294967295u, nullptr},
        {"4294967296", 0, uintRange, 4294967296u, nullptr},
        {"9223372036854775807", 0, uintRange, 9223372036854775807u, nullptr},
        {"9223372036854775808", 0, uintRange, 9223372036854775808u, nullptr},
        {"18446744073709551615", 0, uintRange, 18446744073709551615u, nullptr},
        {"-1", 0, uintRange, 0, uint64Range},
        {"-9223372036854775808", 0, uintRange, 0, uint64Range},
        {"1.0", 0, notInteger, 0, notInteger},
        {"1e2", 0, notInteger, 0, notInteger},
        {"-0.0", 0, notInteger, 0, notInteger},
        {"0.5", 0, notInteger, 0, notInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto number = JSON::NumberValue::Cast(Parse(c.text));
        ASSERT_NE(number, nullptr);
        // A null error means the conversion must succeed with the listed value.
        if (c.uintError == nullptr) {
            EXPECT_EQ(number->GetUnsignedInt(), c.asUnsignedInt);
        } else {
            ExpectJSONError([&] { (void)number->GetUnsignedInt(); }, c.uintError);
        }
        if (c.uint64Error == nullptr) {
            EXPECT_EQ(number->GetUnsignedInt64(), c.asUnsignedInt64);
        } else {
            ExpectJSONError([&] { (void)number->GetUnsignedInt64(); }, c.uint64Error);
        }
    }
    // These are refused by the parse itself, not at conversion: 18446744073709551616 is one above
    // the std::uint64_t range, -9223372036854775809 is one below std::int64_t, and 1e999 is beyond
    // a double.
    for (const char* text : {"18446744073709551616", "-9223372036854775809", "1e999", "-1e999"}) {
        SCOPED_TRACE(text);
        ExpectJSONError([&] { (void)Parse(text); }, "Failed to parse JSON: Problem while parsing a number.");
    }
}

TEST(JDOMParser, ConvertsToSignedAndDoubleOnlyWhenExact) {
    // -9223372036854775808 is exactly INT64_MIN and converts; 9223372036854775808 is one above
    // INT64_MAX and does not.
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("-9223372036854775808"))->GetInt64(), INT64_MIN);
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("-0"))->GetInt64(), 0);
    ExpectJSONError([] { (void)JSON::NumberValue::Cast(Parse("9223372036854775808"))->GetInt64(); },
                    "Number is out of range for std::int64_t.");
    ExpectJSONError([] { (void)JSON::NumberValue::Cast(Parse("2.5"))->GetInt64(); },
                    "Number is not an integer.");

    // 9007199254740992 is 2 to the 53rd and 18446744073709549568 is 2 to the 64th minus 2048, and
    // both are exact doubles. The texts in the loop below fall between doubles, as
    // 9007199254740993 does at one above 2 to the 53rd, and they are refused instead of rounded.
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("9007199254740992"))->GetDouble(), 9007199254740992.0);
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("18446744073709549568"))->GetDouble(), 18446744073709549568.0);
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("2.5"))->GetDouble(), 2.5);
    // The minus sign of -0.0 survives into the double.
    EXPECT_TRUE(std::signbit(JSON::NumberValue::Cast(Parse("-0.0"))->GetDouble()));
    for (const char* text :
         {"9007199254740993", "-9007199254740993", "18446744073709551615", "9223372036854775807"}) {
        SCOPED_TRACE(text);
        ExpectJSONError([&] { (void)JSON::NumberValue::Cast(Parse(text))->GetDouble(); },
                        "Number is not exactly representable as a double.");
    }
    // Whether a number is an integer depends on how it is written: -0 is one, 1.0 is not.
    EXPECT_TRUE(JSON::NumberValue::Cast(Parse("-0"))->IsInteger());
    EXPECT_FALSE(JSON::NumberValue::Cast(Parse("1.0"))->IsInteger());
}

TEST(JDOMParser, RefusesWhatThisSystemNeverSends) {
    // `large` holds members m0 to m39, each followed by a comma. A case completes it with one
    // member and the brace, either repeating "m7" or adding the new "m40".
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

// The names run from k1000 to k1999 but are written from k1999 down, so document order is the
// reverse of name order.
TEST(JDOMParser, FindsEveryMemberOfALargeObject) {
    // Members of one length and one first letter make the ordered lookup compare every byte.
    std::string text = "{";
    // i runs from 999 down to 0; the last member takes the closing brace instead of a comma.
    for (int i = 999; i >= 0; --i) {
        text += "\"k" + std::to_string(1000 + i) + "\":" + std::to_string(i) + (i != 0 ? "," : "}");
    }
    const auto object = JSON::ObjectValue::Cast(Parse(text));
    ASSERT_EQ(object->GetSize(), 1000u);
    for (unsigned int i = 0; i < 1000; ++i) {
        unsigned int value = 0;
        // GetMandatoryMember writes the member's value into `value`.
        object->GetMandatoryMember("k" + std::to_string(1000 + i), value);
        EXPECT_EQ(value, i);
    }
    // Each absent name is close to a present one: shorter, above the range, with a trailing space,
    // empty, or with a capital letter.
    for (const char* absent : {"k999", "k2000", "k1000 ", "", "K1000"}) {
        EXPECT_FALSE(object->HasMember(absent)) << absent;
    }
    std::vector<std::string> order;
    // Enumeration follows document order, not name order: k1999 comes first and k1000 last.
    object->EnumerateMembers([&](std::string_view name, const auto&) { order.emplace_back(name); });
    EXPECT_EQ(order.front(), "k1999");
    EXPECT_EQ(order.back(), "k1000");
}

TEST(JDOMParser, ReadsTheWholeChannel) {
    // 3000 strings and a final true make 3001 items.
    std::string text = "[";
    for (int i = 0; i < 3000; ++i) {
        text += "\"item " + std::to_string(i) + "\",";
    }
    text += "true]";
    JSON::JDOMParser parser;
    {
        // Reads of at most 7 bytes split the text at many points, inside strings too.
        TrickleChannel channel(text, 7);
        const auto array = JSON::ArrayValue::Cast(parser.Parse(channel, false));
        ASSERT_EQ(array->GetSize(), 3001u);
        EXPECT_EQ(JSON::StringValue::Cast(array->Get(2999))->GetView(), "item 2999");
    }
    {
        // Only the bytes still in the window are the document.
        const std::string framed = "garbage" + text;
        QX::MemoryIBinaryChannel channel(framed);
        // Consumes the seven bytes of "garbage" before the parse starts.
        channel.ConsumeWindow(7);
        EXPECT_EQ(JSON::ArrayValue::Cast(parser.Parse(channel, false))->GetSize(), 3001u);
        // The parser consumes the whole window, so the position ends at the end of the framed
        // text.
        EXPECT_EQ(channel.GetPosition(), framed.size());
    }
}

TEST(JDOMParser, RefusesDocumentsAboveTheSizeLimit) {
    const char* tooLarge = "Failed to parse JSON: the document is larger than 67108864 bytes.";
    JSON::JDOMParser parser;
    // One bracket, MaxDocumentSize - 2 spaces and one bracket make exactly MaxDocumentSize bytes,
    // which is accepted. One more space is refused, from a channel and from a string alike.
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
        TrickleChannel endless(" ", 1 << 20, true);
        // The one-space text with `endless` set gives one space per read and never returns 0, so
        // only the size limit can stop this parse.
        ExpectJSONError([&] { (void)parser.Parse(endless, false); }, tooLarge);
    }
    // The parser stays usable after the refusals.
    EXPECT_EQ(JSON::NumberValue::Cast(parser.Parse("7"))->GetUnsignedInt(), 7u);
}

// Mode true is refused with IllegalArgumentException and code -50; position 0 shows that no byte
// was read.
TEST(JDOMParser, SupportsOnlyStrictParsing) {
    QX::MemoryIBinaryChannel channel(std::string_view("{}"));
    JSON::JDOMParser parser;
    ExpectThrow<QX::IllegalArgumentException>([&] { (void)parser.Parse(channel, true); },
                                              "Invalid parser mode: only strict parsing is supported.", -50);
    EXPECT_EQ(channel.GetPosition(), 0u);
}

TEST(JDOMParser, ParsesInsideAChannelRead) {
    // A channel that parses a document of its own while it is being read must not disturb the outer parse.
    class ParsingChannel final : public QX::IBinaryChannel {
    public:
        using QX::IBinaryChannel::Read;
        // The first read with room for 7 bytes parses a separate document on this thread, then
        // hands out the 7 bytes of ["out"]. Any later read, or one with room for fewer than 7
        // bytes, returns 0, which ends the outer document.
        unsigned int Read(char* buffer, unsigned int size, int) override {
            if (done_ || size < 7) {
                return 0;
            }
            inner_ = JSON::JDOMParser().Parse(R"(["inner document"])");
            done_ = true;
            std::memcpy(buffer, "[\"out\"]", 7);
            return 7;
        }
        unsigned int Available() override { return UnknownAvailable; }
        void Close() override {}
        // Keeps the inner tree so it can be checked after the outer parse.
        QX::Ref<JSON::Value, QX::Counter> inner_;
        bool done_ = false;
    } channel;
    const auto outer = JSON::ArrayValue::Cast(JSON::JDOMParser().Parse(channel, false));
    EXPECT_EQ(JSON::StringValue::Cast(outer->Get(0))->GetView(), "out");
    EXPECT_EQ(JSON::StringValue::Cast(JSON::ArrayValue::Cast(channel.inner_)->Get(0))->GetView(),
              "inner document");
}

TEST(JDOMParser, TreeOutlivesParserAndRootAndSharesOneCount) {
    QX::Ref<JSON::Value, QX::Counter> name;
    QX::Ref<JSON::Value, QX::Counter> item;
    {
        JSON::JDOMParser parser;
        const auto root =
            JSON::ObjectValue::Cast(parser.Parse(R"({"name":"caf\u00e9 \u0000!","list":[1,[true]]})"));
        // Values taken from the tree share the root's control block, so root, name and item
        // together make a count of 3.
        name = root->GetMember("name");
        item = JSON::ArrayValue::Cast(JSON::ArrayValue::Cast(root->GetMember("list"))->Get(1))->Get(0);
        EXPECT_EQ(name.GetControl(), root.GetControl());
        EXPECT_EQ(item.GetControl(), root.GetControl());
        EXPECT_EQ(root.GetCount(), 3u);
        // Parsing again on this thread reuses the buffers the first tree came from.
        (void)parser.Parse(R"({"name":"something else entirely","list":[false]})");
    }
    // With root and parser gone, the count is 2, one each for name and item. The tree is still
    // readable even though a second parse ran on this thread in the meantime.
    EXPECT_EQ(name.GetCount(), 2u);
    // The value is 8 bytes: "caf", two bytes for the escaped letter, a space, the escaped zero
    // byte kept inside the string, and "!".
    EXPECT_EQ(JSON::StringValue::Cast(name)->Get(), QX::UniString("caf\xC3\xA9 \0!", 8));
    EXPECT_EQ(JSON::StringValue::Cast(name)->GetView().size(), 8u);
    EXPECT_TRUE(JSON::BoolValue::Cast(item)->Get());
}

TEST(JDOMParser, CastAnswersOnlyTheValuesKind) {
    struct Case {
        const char* text;
        JSON::Value::Type type;
    } cases[] = {{"null", JSON::Value::NullType},   {"false", JSON::Value::BoolType},
                 {"{}", JSON::Value::ObjectType},   {"[]", JSON::Value::ArrayType},
                 {"\"\"", JSON::Value::StringType}, {"0", JSON::Value::NumberType}};
    // Pins the numeric value of ObjectType.
    EXPECT_EQ(JSON::Value::ObjectType, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = Parse(c.text);
        EXPECT_EQ(value->GetType(), c.type);
        // Each Cast answers a non-null reference only for its own kind.
        EXPECT_EQ(JSON::NullValue::Cast(value) != nullptr, c.type == JSON::Value::NullType);
        EXPECT_EQ(JSON::BoolValue::Cast(value) != nullptr, c.type == JSON::Value::BoolType);
        EXPECT_EQ(JSON::ObjectValue::Cast(value) != nullptr, c.type == JSON::Value::ObjectType);
        EXPECT_EQ(JSON::ArrayValue::Cast(value) != nullptr, c.type == JSON::Value::ArrayType);
        EXPECT_EQ(JSON::StringValue::Cast(value) != nullptr, c.type == JSON::Value::StringType);
        EXPECT_EQ(JSON::NumberValue::Cast(value) != nullptr, c.type == JSON::Value::NumberType);
    }
    // A Cast of a null reference answers null.
    EXPECT_EQ(JSON::ObjectValue::Cast(nullptr), nullptr);
    const auto wrong = JSON::StringValue::Cast(Parse("7"));
    // A Cast to the wrong kind answers an empty reference with count 0. Using it throws
    // NullReferenceException with code -50.
    EXPECT_EQ(wrong.GetCount(), 0u);
    ExpectThrow<QX::NullReferenceException>([&] { (void)wrong->GetView(); }, "Null reference.", -50);
}

TEST(JDOMParser, AnswersArrayItemsInOrder) {
    const auto array = JSON::ArrayValue::Cast(Parse(R"([10, "x", null])"));
    std::vector<JSON::Value::Type> types;
    // Enumerate visits the items in array order.
    array->Enumerate(
        [&](const QX::Ref<JSON::Value, QX::Counter>& item) { types.push_back(item->GetType()); });
    EXPECT_EQ(types, (std::vector<JSON::Value::Type>{JSON::Value::NumberType, JSON::Value::StringType,
                                                     JSON::Value::NullType}));
    EXPECT_EQ(JSON::NumberValue::Cast(array->Get(0))->GetUnsignedInt(), 10u);
    // Index 3 in an array of size 3 is refused with IllegalReferenceException and code -50.
    ExpectThrow<QX::IllegalReferenceException>([&] { (void)array->Get(3); },
                                               "Invalid index: 3 is not below the size 3.", -50);
}

TEST(JDOMParser, BuildsASmallTreeInOneOrTwoAllocations) {
    const std::string small = R"({"value": true})";
    JSON::JDOMParser parser;
    (void)parser.Parse(small);  // the thread's buffers
    // Counting starts only after the warm-up parse has set up the thread's buffers, so it measures
    // only the small tree, which must need at most two allocations.
    std::optional<TestSupport::AllocationCounting> counting(std::in_place);
    const auto tree = JSON::ObjectValue::Cast(parser.Parse(small));
    bool value = false;
    tree->GetMandatoryMember("value", value);
    EXPECT_LE(counting->GetAllocations(), 2u);
    EXPECT_TRUE(value);

    // A large document does not leave its buffers with the thread: the next parse has to make them anew.
    // (The number with a fraction takes the document past the fast path, to the buffers of the full parser.)
    const std::string fraction = R"({"value": 1.5})";
    (void)parser.Parse(fraction);
    (void)parser.Parse("[" + std::string(1024 * 1024, ' ') + "]");
    // emplace destroys the old counter and builds a new one, so only the next parse is counted.
    // The fraction was parsed before the large document, so more than two allocations now mean the
    // large document did not leave the full parser's buffers behind.
    counting.emplace();
    (void)parser.Parse(fraction);
    EXPECT_GT(counting->GetAllocations(), 2u);
}
