// The values the JSON parser makes: numbers converted only when exact, members and items found, trees that
// outlive their parser, and the allocations a small tree takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "Support/AllocationCounting.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/NullValue.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/QX/NullReferenceException.h"

using JSONTest::ExpectJSONError;
using JSONTest::ExpectThrow;
using JSONTest::Parse;

// Each case parses one text and calls both unsigned getters on that same number, so it pins both
// ranges at once; for example "4294967296" is one past the 4294967295 the unsigned int getter
// still accepts, but the 64-bit getter takes it.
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
        // Cast gives null when the parsed value is not a number, and the ASSERT then ends the case
        // before anything dereferences it.
        const auto number = JSON::NumberValue::Cast(Parse(c.text));
        ASSERT_NE(number, nullptr);
        if (c.uintError == nullptr) {
            EXPECT_EQ(number->GetUnsignedInt(), c.asUnsignedInt);
        } else {
            // The result is discarded; ExpectJSONError checks that a JSONException comes out with
            // exactly this text and the JSON error code.
            ExpectJSONError([&] { (void)number->GetUnsignedInt(); }, c.uintError);
        }
        if (c.uint64Error == nullptr) {
            EXPECT_EQ(number->GetUnsignedInt64(), c.asUnsignedInt64);
        } else {
            ExpectJSONError([&] { (void)number->GetUnsignedInt64(); }, c.uint64Error);
        }
    }
    // These texts fail at Parse, not at a getter: "18446744073709551616" is one past the largest
    // uint64, "-9223372036854775809" is one below the smallest int64, and the exponents overflow a
    // double.
    for (const char* text : {"18446744073709551616", "-9223372036854775809", "1e999", "-1e999"}) {
        SCOPED_TRACE(text);
        ExpectJSONError([&] { (void)Parse(text); }, "Failed to parse JSON: Problem while parsing a number.");
    }
}

TEST(JDOMParser, ConvertsToSignedAndDoubleOnlyWhenExact) {
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("-9223372036854775808"))->GetInt64(), INT64_MIN);
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("-0"))->GetInt64(), 0);
    // This text parses, since the first test reads it as a uint64, but it is one past the int64
    // maximum 9223372036854775807, so only the conversion fails.
    ExpectJSONError([] { (void)JSON::NumberValue::Cast(Parse("9223372036854775808"))->GetInt64(); },
                    "Number is out of range for std::int64_t.");
    ExpectJSONError([] { (void)JSON::NumberValue::Cast(Parse("2.5"))->GetInt64(); },
                    "Number is not an integer.");

    // 9007199254740992 is 2^53, and 18446744073709549568 is 2^64 - 2048, which is the largest
    // double below 2^64; both are exact, so they convert.
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("9007199254740992"))->GetDouble(), 9007199254740992.0);
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("18446744073709549568"))->GetDouble(), 18446744073709549568.0);
    EXPECT_EQ(JSON::NumberValue::Cast(Parse("2.5"))->GetDouble(), 2.5);
    // "-0.0" keeps its sign through GetDouble, while "-0" is still accepted as the integer 0 by
    // GetInt64.
    EXPECT_TRUE(std::signbit(JSON::NumberValue::Cast(Parse("-0.0"))->GetDouble()));
    // Each of these needs more precision than a double has: 2^53 + 1, its negation, 2^64 - 1 and
    // 2^63 - 1 would all round, so they are refused instead of rounded.
    for (const char* text :
         {"9007199254740993", "-9007199254740993", "18446744073709551615", "9223372036854775807"}) {
        SCOPED_TRACE(text);
        ExpectJSONError([&] { (void)JSON::NumberValue::Cast(Parse(text))->GetDouble(); },
                        "Number is not exactly representable as a double.");
    }
    // IsInteger follows the written form, not the value: "-0" counts as an integer, while "1.0"
    // does not, just as its getters refused it above.
    EXPECT_TRUE(JSON::NumberValue::Cast(Parse("-0"))->IsInteger());
    EXPECT_FALSE(JSON::NumberValue::Cast(Parse("1.0"))->IsInteger());
}

TEST(JDOMParser, FindsEveryMemberOfALargeObject) {
    // Members of one length and one first letter make the ordered lookup compare every byte.
    std::string text = "{";
    // Keys run from k1999 down to k1000, so document order is the reverse of sorted order; key
    // k(1000+i) holds the value i.
    for (int i = 999; i >= 0; --i) {
        text += "\"k" + std::to_string(1000 + i) + "\":" + std::to_string(i) + (i != 0 ? "," : "}");
    }
    const auto object = JSON::ObjectValue::Cast(Parse(text));
    ASSERT_EQ(object->GetSize(), 1000u);
    for (unsigned int i = 0; i < 1000; ++i) {
        unsigned int value = 0;
        object->GetMandatoryMember("k" + std::to_string(1000 + i), value);
        EXPECT_EQ(value, i);
    }
    // These miss by being shorter, beyond the range, one trailing space longer, empty, or
    // different only in case, so a lookup must compare every byte exactly.
    for (const char* absent : {"k999", "k2000", "k1000 ", "", "K1000"}) {
        EXPECT_FALSE(object->HasMember(absent)) << absent;
    }
    std::vector<std::string> order;
    // Enumeration reports the order of the text, which is descending here, not the order the
    // lookup keeps.
    object->EnumerateMembers([&](std::string_view name, const auto&) { order.emplace_back(name); });
    EXPECT_EQ(order.front(), "k1999");
    EXPECT_EQ(order.back(), "k1000");
}

TEST(JDOMParser, TreeOutlivesParserAndRootAndSharesOneCount) {
    QX::Ref<JSON::Value, QX::Counter> name;
    QX::Ref<JSON::Value, QX::Counter> item;
    {
        JSON::JDOMParser parser;
        const auto root =
            JSON::ObjectValue::Cast(parser.Parse(R"({"name":"caf\u00e9 \u0000!","list":[1,[true]]})"));
        // Members handed out by the tree share the root's control block, so a reference to any
        // node keeps the whole tree alive.
        name = root->GetMember("name");
        item = JSON::ArrayValue::Cast(JSON::ArrayValue::Cast(root->GetMember("list"))->Get(1))->Get(0);
        EXPECT_EQ(name.GetControl(), root.GetControl());
        EXPECT_EQ(item.GetControl(), root.GetControl());
        // The count of 3 is the root, name and item, each holding one reference on the one shared
        // counter.
        EXPECT_EQ(root.GetCount(), 3u);
        // Parsing again on this thread reuses the buffers the first tree came from.
        (void)parser.Parse(R"({"name":"something else entirely","list":[false]})");
    }
    // With the parser and root gone, name and item remain, hence 2; the second parse did not
    // overwrite the first tree's string.
    EXPECT_EQ(name.GetCount(), 2u);
    // The escapes decode to 8 bytes: "caf" (3), two UTF-8 bytes for é, a space, a NUL and "!"; the
    // length argument keeps the embedded NUL.
    EXPECT_EQ(JSON::StringValue::Cast(name)->Get(), QX::UniString("caf\xC3\xA9 \0!", 8));
    EXPECT_EQ(JSON::StringValue::Cast(name)->GetView().size(), 8u);
    // The item is the true inside [true], which is element 1 of "list" and then its element 0.
    EXPECT_TRUE(JSON::BoolValue::Cast(item)->Get());
}

TEST(JDOMParser, CastAnswersOnlyTheValuesKind) {
    struct Case {
        const char* text;
        JSON::Value::Type type;
    } cases[] = {{"null", JSON::Value::NullType},   {"false", JSON::Value::BoolType},
                 {"{}", JSON::Value::ObjectType},   {"[]", JSON::Value::ArrayType},
                 {"\"\"", JSON::Value::StringType}, {"0", JSON::Value::NumberType}};
    // ObjectType must be 2; the enumeration test prints types as these numbers.
    EXPECT_EQ(JSON::Value::ObjectType, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = Parse(c.text);
        EXPECT_EQ(value->GetType(), c.type);
        // Each Cast answers non-null only for its own kind, so exactly one of these six is
        // non-null per case.
        EXPECT_EQ(JSON::NullValue::Cast(value) != nullptr, c.type == JSON::Value::NullType);
        EXPECT_EQ(JSON::BoolValue::Cast(value) != nullptr, c.type == JSON::Value::BoolType);
        EXPECT_EQ(JSON::ObjectValue::Cast(value) != nullptr, c.type == JSON::Value::ObjectType);
        EXPECT_EQ(JSON::ArrayValue::Cast(value) != nullptr, c.type == JSON::Value::ArrayType);
        EXPECT_EQ(JSON::StringValue::Cast(value) != nullptr, c.type == JSON::Value::StringType);
        EXPECT_EQ(JSON::NumberValue::Cast(value) != nullptr, c.type == JSON::Value::NumberType);
    }
    EXPECT_EQ(JSON::ObjectValue::Cast(nullptr), nullptr);
    // A Cast to the wrong kind yields an empty Ref with count 0, and using it throws
    // NullReferenceException instead of reading through null.
    const auto wrong = JSON::StringValue::Cast(Parse("7"));
    EXPECT_EQ(wrong.GetCount(), 0u);
    ExpectThrow<QX::NullReferenceException>([&] { (void)wrong->GetView(); }, "Null reference.", -50);
}

TEST(JDOMParser, AnswersArrayItemsInOrder) {
    const auto array = JSON::ArrayValue::Cast(Parse(R"([10, "x", null])"));
    std::vector<JSON::Value::Type> types;
    // Enumerate passes each item as a counted reference, in index order.
    array->Enumerate(
        [&](const QX::Ref<JSON::Value, QX::Counter>& item) { types.push_back(item->GetType()); });
    EXPECT_EQ(types, (std::vector<JSON::Value::Type>{JSON::Value::NumberType, JSON::Value::StringType,
                                                     JSON::Value::NullType}));
    EXPECT_EQ(JSON::NumberValue::Cast(array->Get(0))->GetUnsignedInt(), 10u);
    // Index 3 equals the size, so Get refuses it with IllegalReferenceException naming both
    // numbers.
    ExpectThrow<QX::IllegalReferenceException>([&] { (void)array->Get(3); },
                                               "Invalid index: 3 is not below the size 3.", -50);
}

TEST(JDOMParser, BuildsASmallTreeInOneOrTwoAllocations) {
    const std::string small = R"({"value": true})";
    JSON::JDOMParser parser;
    (void)parser.Parse(small);  // the thread's buffers
    // The optional lets the count restart later through emplace; counting starts only after the
    // warm-up parse, so the first parse's allocations are not counted.
    std::optional<TestSupport::AllocationCounting> counting(std::in_place);
    const auto tree = JSON::ObjectValue::Cast(parser.Parse(small));
    bool value = false;
    tree->GetMandatoryMember("value", value);
    // With the thread's buffers already made, parsing and reading a one-member tree must cost at
    // most two allocations.
    EXPECT_LE(counting->GetAllocations(), 2u);
    EXPECT_TRUE(value);

    // A large document does not leave its buffers with the thread: the next parse has to make them anew.
    // (The number with a fraction takes the document past the fast path, to the buffers of the full parser.)
    const std::string fraction = R"({"value": 1.5})";
    (void)parser.Parse(fraction);
    (void)parser.Parse("[" + std::string(1024 * 1024, ' ') + "]");
    // emplace destroys the old counter and starts a fresh count from zero.
    counting.emplace();
    (void)parser.Parse(fraction);
    // The 1 MiB document dropped the full parser's buffers, so this parse has to allocate them
    // again and goes above two.
    EXPECT_GT(counting->GetAllocations(), 2u);
}
