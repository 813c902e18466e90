/*
 * Tests ObjectValue's member access on one parsed object that gtest builds anew for each TEST_F.
 * The tests cover typed mandatory reads that change their output only on success, optional reads
 * that tell an absent member from one of the wrong kind, lookups by several name types, and
 * enumeration in document order. A last test parses pairs of names that differ in a single byte,
 * for lengths 1 to 20, through lookup and the duplicate-member check. Errors come as JSONException
 * with texts naming the member, such as "Member 'x' is not a string." or "Mandatory member 'x' is
 * missing."
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "JSONTestSupport.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/StringValue.h"

using JSONTest::ExpectJSONError;

namespace {

class ObjectValueTest : public ::testing::Test {
protected:
    // Values sit at range edges: "count" is the unsigned int maximum 4294967295, "big" is one past
    // it, and "huge" is the uint64 maximum. "whole" is 1.0, which is not an integer, and "" is a
    // member name.
    const QX::Ref<JSON::ObjectValue, QX::Counter> object_ = JSON::ObjectValue::Cast(JSONTest::Parse(R"({
        "text": "caf\u00e9", "count": 4294967295, "big": 4294967296, "huge": 18446744073709551615,
        "negative": -1, "fraction": 1.5, "whole": 1.0, "flag": false, "list": [1], "object": {"a": 1},
        "nothing": null, "": "empty name"})"));
};

}  // namespace

TEST_F(ObjectValueTest, GetMandatoryMemberFillsOnlyOnSuccess) {
    // Each case reads one member into an output set beforehand; `check` sees the output afterwards.
    QX::UniString text("unchanged");
    std::string_view view("unchanged");
    unsigned int number = 99;
    std::uint64_t number64 = 99;
    bool flag = true;
    QX::Ref<JSON::Value, QX::Counter> value;
    QX::Ref<JSON::ArrayValue, QX::Counter> array;
    QX::Ref<JSON::ObjectValue, QX::Counter> object;
    // The cases run in order and share the outputs, so a failing case's check expects what the
    // last successful read left: after "" sets text to "empty name", the failed "count" and
    // "missing" reads must leave "empty name".
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* error;  // null: the read succeeds
        std::function<bool()> check;
    } cases[] = {
        {"text", [&] { object_->GetMandatoryMember("text", text); }, nullptr,
         [&] { return text == QX::UniString("caf\xC3\xA9"); }},
        {"", [&] { object_->GetMandatoryMember("", text); }, nullptr, [&] { return text == "empty name"; }},
        {"count", [&] { object_->GetMandatoryMember("count", text); }, "Member 'count' is not a string.",
         [&] { return text == "empty name"; }},
        {"missing", [&] { object_->GetMandatoryMember("missing", text); },
         "Mandatory member 'missing' is missing.", [&] { return text == "empty name"; }},
        {"text", [&] { object_->GetMandatoryMember("text", view); }, nullptr,
         [&] { return view == "caf\xC3\xA9"; }},
        {"flag", [&] { object_->GetMandatoryMember("flag", view); }, "Member 'flag' is not a string.",
         [&] { return view == "caf\xC3\xA9"; }},
        {"missing", [&] { object_->GetMandatoryMember("missing", view); },
         "Mandatory member 'missing' is missing.", [&] { return view == "caf\xC3\xA9"; }},
        {"count", [&] { object_->GetMandatoryMember("count", number); }, nullptr,
         [&] { return number == 4294967295u; }},
        {"big", [&] { object_->GetMandatoryMember("big", number); },
         "Member 'big' is out of range for unsigned int.", [&] { return number == 4294967295u; }},
        {"negative", [&] { object_->GetMandatoryMember("negative", number); },
         "Member 'negative' is out of range for unsigned int.", [&] { return number == 4294967295u; }},
        {"whole", [&] { object_->GetMandatoryMember("whole", number); }, "Member 'whole' is not an integer.",
         [&] { return number == 4294967295u; }},
        {"text", [&] { object_->GetMandatoryMember("text", number); }, "Member 'text' is not a number.",
         [&] { return number == 4294967295u; }},
        {"huge", [&] { object_->GetMandatoryMember("huge", number64); }, nullptr,
         [&] { return number64 == 18446744073709551615u; }},
        {"negative", [&] { object_->GetMandatoryMember("negative", number64); },
         "Member 'negative' is out of range for std::uint64_t.",
         [&] { return number64 == 18446744073709551615u; }},
        {"fraction", [&] { object_->GetMandatoryMember("fraction", number64); },
         "Member 'fraction' is not an integer.", [&] { return number64 == 18446744073709551615u; }},
        {"absent", [&] { object_->GetMandatoryMember("absent", number64); },
         "Mandatory member 'absent' is missing.", [&] { return number64 == 18446744073709551615u; }},
        {"flag", [&] { object_->GetMandatoryMember("flag", flag); }, nullptr, [&] { return !flag; }},
        {"nothing", [&] { object_->GetMandatoryMember("nothing", flag); },
         "Member 'nothing' is not a boolean.", [&] { return !flag; }},
        {"nothing", [&] { object_->GetMandatoryMember("nothing", value); }, nullptr,
         [&] { return value->GetType() == JSON::Value::NullType; }},
        {"gone", [&] { object_->GetMandatoryMember("gone", value); }, "Mandatory member 'gone' is missing.",
         [&] { return value->GetType() == JSON::Value::NullType; }},
        {"list", [&] { object_->GetMandatoryMember("list", array); }, nullptr,
         [&] { return array->GetSize() == 1; }},
        {"object", [&] { object_->GetMandatoryMember("object", array); }, "Member 'object' is not an array.",
         [&] { return array->GetSize() == 1; }},
        {"object", [&] { object_->GetMandatoryMember("object", object); }, nullptr,
         [&] { return object->HasMember("a"); }},
        {"list", [&] { object_->GetMandatoryMember("list", object); }, "Member 'list' is not an object.",
         [&] { return object->HasMember("a"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(c.read());
        } else {
            ExpectJSONError(c.read, c.error);
        }
        // The check runs after failures too; that is what proves a refused read left its output
        // untouched.
        EXPECT_TRUE(c.check());
    }
}

// The test expects true plus the output when the member exists and is an object. A member of
// another kind throws and leaves the output alone, and an absent member returns false and sets the
// output to null.
TEST_F(ObjectValueTest, GetOptionalMemberTellsAbsentFromWrongKind) {
    QX::Ref<JSON::ObjectValue, QX::Counter> out;
    EXPECT_TRUE(object_->GetOptionalMember("object", out));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->HasMember("a"));
    // kept is a copy of the first result, compared after each refused read.
    const auto kept = out;
    for (const char* name : {"nothing", "list", "text"}) {
        SCOPED_TRACE(name);
        ExpectJSONError([&] { (void)object_->GetOptionalMember(name, out); },
                        std::string("Member '") + name + "' is not an object.");
        EXPECT_EQ(out, kept);
    }
    EXPECT_FALSE(object_->GetOptionalMember("absent", out));
    // An absent member clears the output instead of keeping the previous object.
    EXPECT_EQ(out, nullptr);
}

TEST_F(ObjectValueTest, TakesEveryKindOfName) {
    const std::string name = "count";
    EXPECT_TRUE(object_->HasMember(name));
    // The view covers 5 of the 6 characters, so the lookup must use the view's length and not read
    // up to a terminator.
    EXPECT_TRUE(object_->HasMember(std::string_view("count!", 5)));
    EXPECT_TRUE(object_->HasMember(QX::UniString("count")));
    // A prefix of a member name does not match it.
    EXPECT_FALSE(object_->HasMember("coun"));
    EXPECT_EQ(object_->GetMember("absent"), nullptr);
    EXPECT_EQ(JSON::NumberValue::Cast(object_->GetMember("count"))->GetUnsignedInt(), 4294967295u);
    // Names from outside may be any bytes; the error text shows them escaped and stays valid UTF-8.
    unsigned int out = 0;
    // 0xFF is not valid UTF-8, so the message shows it escaped as \xff.
    ExpectJSONError([&] { object_->GetMandatoryMember(std::string_view("\xFF", 1), out); },
                    "Mandatory member '\\xff' is missing.");
}

TEST_F(ObjectValueTest, EnumeratesMembersInDocumentOrder) {
    std::string names;
    // The expected text maps the fixture's kinds to numbers: string 4, number 5, bool 1, array 3,
    // object 2, null 0.
    object_->EnumerateMembers([&](std::string_view name, const QX::Ref<JSON::Value, QX::Counter>& value) {
        names += std::string(name) + ":" + std::to_string(value->GetType()) + " ";
    });
    EXPECT_EQ(
        names,
        "text:4 count:5 big:5 huge:5 negative:5 fraction:5 whole:5 flag:1 list:3 object:2 nothing:0 :4 ");
    // The count of 12 includes the member with the empty name.
    EXPECT_EQ(object_->GetSize(), 12u);
}

// Names are compared a word at a time: names of every length up to past two words must tell apart a
// difference in their first, middle or last byte, in lookups and in the duplicate check.
TEST(ObjectValueNames, TellApartNamesThatDifferInOneByte) {
    // Positions are the first, middle and last byte; for length 1 all three are 0, and for length
    // 2 they are 0, 1 and 1.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (const std::size_t position : {std::size_t(0), length / 2, length - 1}) {
            const std::string name(length, 'n');
            std::string other = name;
            other[position] = 'm';
            SCOPED_TRACE(testing::Message() << name << " / " << other);
            const auto object =
                JSON::ObjectValue::Cast(JSONTest::Parse("{\"" + name + "\":1,\"" + other + "\":2}"));
            unsigned int first = 0;
            unsigned int second = 0;
            object->GetMandatoryMember(name, first);
            object->GetMandatoryMember(other, second);
            EXPECT_EQ(first, 1u);
            EXPECT_EQ(second, 2u);
            // A name one byte longer than a member must not match it.
            EXPECT_FALSE(object->HasMember(name + "x"));
            // The same name twice is refused at parse time, and the message quotes the name.
            JSONTest::ExpectJSONError(
                [&] { (void)JSONTest::Parse("{\"" + other + "\":1,\"" + other + "\":2}"); },
                "Failed to parse JSON: duplicate member name '" + other + "'.");
        }
    }
    EXPECT_TRUE(JSON::ObjectValue::Cast(JSONTest::Parse(R"({"":1})"))->HasMember(""));
}
