/*
 * Tests of JSON::SAJWriter that compare the exact bytes it hands to a channel: string and
 * member-name escaping, refused misuse that leaves the writer usable, trees parsed and written
 * back, members of each kind, pretty output, deep nesting and how bytes reach the channel. Most
 * tests read an in-memory channel while the writer still exists, which works because a finished
 * document reaches the channel without a Flush. Many tests also parse the output with
 * JSONTest::Parse, so it must be valid JSON that gives back the written value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

using JSONTest::ExpectJSONError;
using JSONTest::Parse;

namespace {

// Writes the tree as one whole document. The indentation only counts when pretty is true.
std::string WriteTree(const QX::Ref<JSON::Value, QX::Counter>& tree, bool pretty = false,
                      int indentation = 10) {
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, pretty, indentation);
    writer.Write(tree);
    return output.ToString();
}

// Counts the writes that reach it.
class CountingChannel final : public QX::OBinaryChannel {
public:
    // Each call is counted and its bytes are kept, so a test can check both the content and how
    // many writes carried it.
    void Write(const char* buffer, unsigned int size) override {
        ++writes;
        bytes.append(buffer, size);
    }
    void Flush() override { ++flushes; }
    void Close() override {}
    std::string bytes;
    int writes = 0;
    int flushes = 0;
};

}  // namespace

TEST(SAJWriter, EscapesWhatJSONRequiresAndKeepsTheRest) {
    // sizeof raw - 1 drops only the terminator, so the embedded \0 before '!' stays in the text.
    static constexpr char raw[] =
        "a\"b\\c/\b\f\n\r\t\x01\x1f\x7f caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \0!";
    const QX::UniString text(std::string_view(raw, sizeof raw - 1));
    const std::string escaped =
        "\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 "
        "\\u0000!\"";
    QX::MemoryOBinaryChannel output;
    {
        JSON::SAJWriter writer(output, false, 10);
        writer.WriteStartObject();
        writer.WriteMember(text, text);
        writer.WriteEndObject();
    }
    EXPECT_EQ(output.ToString(), "{" + escaped + ":" + escaped + "}");
    const auto object = JSON::ObjectValue::Cast(Parse(output.GetBytes()));
    QX::UniString back;
    // Finding the member under the original text shows that the escaped name reads back unchanged
    // too.
    object->GetMandatoryMember(text, back);
    EXPECT_EQ(back, text);
}

// Strings are scanned several bytes at a time: a character to escape must be found at any position of a
// long text, also next to bytes of multi-byte characters and the highest control and ASCII characters.
TEST(SAJWriter, EscapesACharacterAtAnyPositionOfALongText) {
    struct Special {
        std::string raw;
        std::string written;
    };
    const std::vector<Special> specials = {
        {"\"", "\\\""},           {"\\", "\\\\"},   {"\n", "\\n"}, {std::string(1, '\0'), "\\u0000"},
        {"\x1f", "\\u001f"},      {"\x7f", "\x7f"}, {" ", " "},    {"!", "!"},
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const Special& special : specials) {
        // Lengths below, at and past 8 and its multiples, so that the special byte falls at the
        // start, the middle and the end of a text of each size.
        for (const std::size_t length : {0, 1, 6, 7, 8, 15, 24}) {
            // position == length puts the special byte after the last 'x'.
            for (std::size_t position = 0; position <= length; ++position) {
                std::string raw(length, 'x');
                std::string expected = raw;
                raw.insert(position, special.raw);
                expected.insert(position, special.written);
                // For length 15 at position 15, raw becomes "#\xC2\x80", fifteen 'x' and then the
                // special byte, and the trace shows 18 plus the special byte's size.
                if (length > 8) {
                    // Neighbours that are near a character to escape: the bytes around it are \x80 and '#'.
                    raw.insert(0, "#\xC2\x80");
                    expected.insert(0, "#\xC2\x80");
                }
                SCOPED_TRACE(testing::Message()
                             << "special " << special.written << " at " << position << " of " << raw.size());
                QX::MemoryOBinaryChannel output;
                {
                    JSON::SAJWriter writer(output, false, 10);
                    writer.Write(QX::UniString(std::string_view(raw)));
                }
                EXPECT_EQ(output.ToString(), "\"" + expected + "\"");
                const auto back = JSON::StringValue::Cast(Parse(output.GetBytes()));
                ASSERT_FALSE(back.IsNull());
                EXPECT_EQ(back->GetView(), raw);
                // As a member name, too.
                QX::MemoryOBinaryChannel named;
                {
                    JSON::SAJWriter writer(named, false, 10);
                    writer.WriteStartObject();
                    // Member names go through the writer's name path, so each case is checked
                    // there as well.
                    writer.WriteMember(std::string_view(raw), true);
                    writer.WriteEndObject();
                }
                EXPECT_EQ(named.ToString(), "{\"" + expected + "\":true}");
            }
        }
    }
}

// Each case puts the writer in a state, expects the misuse to throw the exact message, then goes
// on. The final output must be the whole document without the misuse, which shows the refused call
// wrote nothing.
TEST(SAJWriter, RefusesMisuseBeforeWritingAndStaysUsable) {
    using Step = std::function<void(JSON::SAJWriter&)>;
    // A null reference, which Write and WriteMember refuse.
    const QX::Ref<JSON::Value, QX::Counter> none;
    struct Case {
        const char* name;
        Step before;
        Step misuse;
        const char* error;
        Step after;
        const char* output;
    } cases[] = {
        {"value without a name", [](auto& w) { w.WriteStartObject(); }, [](auto& w) { w.Write(1u); },
         "Invalid JSON writer use: a value in an object needs a member name first.",
         [](auto& w) {
             w.WriteMember("a", 1u);
             w.WriteEndObject();
         },
         R"({"a":1})"},
        {"name at the top level", [](auto&) {}, [](auto& w) { w.WriteMemberName("a"); },
         "Invalid JSON writer use: a member name is only allowed directly inside an object.",
         [](auto& w) { w.Write(true); }, "true"},
        {"name in an array", [](auto& w) { w.WriteStartArray(); }, [](auto& w) { w.WriteMember("a", false); },
         "Invalid JSON writer use: a member name is only allowed directly inside an object.",
         [](auto& w) { w.WriteEndArray(); }, "[]"},
        {"two names",
         [](auto& w) {
             w.WriteStartObject();
             w.WriteMemberName("a");
         },
         [](auto& w) { w.WriteStartArrayMember("b"); },
         "Invalid JSON writer use: a member name must be followed by its value.",
         [](auto& w) {
             w.Write(1u);
             w.WriteEndObject();
         },
         R"({"a":1})"},
        {"end after a name",
         [](auto& w) {
             w.WriteStartObject();
             w.WriteMemberName("a");
         },
         [](auto& w) { w.WriteEndObject(); },
         "Invalid JSON writer use: a member name must be followed by its value.",
         [](auto& w) {
             w.WriteNull();
             w.WriteEndObject();
         },
         R"({"a":null})"},
        {"end of an object without start", [](auto&) {}, [](auto& w) { w.WriteEndObject(); },
         "Invalid JSON writer use: end of an object without its start.", [](auto& w) { w.Write(2u); }, "2"},
        {"end of an array in an object", [](auto& w) { w.WriteStartObject(); },
         [](auto& w) { w.WriteEndArray(); }, "Invalid JSON writer use: end of an array without its start.",
         [](auto& w) { w.WriteEndObject(); }, "{}"},
        {"end of an object in an array", [](auto& w) { w.WriteStartArray(); },
         [](auto& w) { w.WriteEndObject(); }, "Invalid JSON writer use: end of an object without its start.",
         [](auto& w) { w.WriteEndArray(); }, "[]"},
        {"second top-level value", [](auto& w) { w.Write(1u); }, [](auto& w) { w.WriteStartObject(); },
         "Invalid JSON writer use: the document already holds its top-level value.", [](auto&) {}, "1"},
        {"null tree", [](auto& w) { w.WriteStartArray(); }, [&](auto& w) { w.Write(none); },
         "Invalid JSON writer use: the value reference is null.", [](auto& w) { w.WriteEndArray(); }, "[]"},
        {"null tree member", [](auto& w) { w.WriteStartObject(); },
         [&](auto& w) { w.WriteMember("a", none); }, "Invalid JSON writer use: the value reference is null.",
         [](auto& w) { w.WriteEndObject(); }, "{}"},
        {"member name not UTF-8", [](auto& w) { w.WriteStartObject(); },
         [](auto& w) { w.WriteMember(std::string_view("\xC3(", 2), true); },
         "Invalid JSON writer use: the member name is not valid UTF-8.", [](auto& w) { w.WriteEndObject(); },
         "{}"},
    };
    // Each case gets a fresh channel and writer, so a refused call cannot leak into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QX::MemoryOBinaryChannel output;
        JSON::SAJWriter writer(output, false, 10);
        c.before(writer);
        ExpectJSONError([&] { c.misuse(writer); }, c.error);
        c.after(writer);
        EXPECT_EQ(output.ToString(), c.output);
    }
}

TEST(SAJWriter, WritesAParsedTreeBackExactly) {
    const char* text =
        R"({"numbers":[0,-5,18446744073709551615,-9223372036854775808,1.5,1.0,-0.0,1E300,5e-324,0.1,-0],)"
        R"("s":"x\"\\\/\u00e9\u0001","e":{},"l":[],"n":null,"t":true,"f":false,"o":{"deep":[[{"":""}]]}})";
    const char* expected =
        R"({"numbers":[0,-5,18446744073709551615,-9223372036854775808,1.5,1.0,-0.0,1e+300,5e-324,0.1,0],)"
        "\"s\":\"x\\\"\\\\/\xC3\xA9\\u0001\",\"e\":{},\"l\":[],\"n\":null,\"t\":true,\"f\":false,"
        R"("o":{"deep":[[{"":""}]]}})";
    const std::string written = WriteTree(Parse(text));
    EXPECT_EQ(written, expected);
    // A second round trip gives the same text, so one write already reaches the fixed form.
    EXPECT_EQ(WriteTree(Parse(written)), written);
    // Whole doubles stay doubles.
    EXPECT_FALSE(
        JSON::NumberValue::Cast(
            JSON::ArrayValue::Cast(JSON::ObjectValue::Cast(Parse(written))->GetMember("numbers"))->Get(5))
            ->IsInteger());
    // A scalar tree is a document too.
    EXPECT_EQ(WriteTree(Parse(R"("only")")), R"("only")");
}

TEST(SAJWriter, WritesMembersOfEveryKindInCallOrder) {
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, false, 10);
    writer.WriteStartObject();
    writer.WriteMember("z", QX::UniString("text"));
    // The largest unsigned int and the largest uint64, so neither type is narrowed.
    writer.WriteMember("u", 4294967295u);
    writer.WriteMember("u64", std::uint64_t(18446744073709551615u));
    writer.WriteMember("b", false);
    writer.WriteMember("tree", Parse(R"([1,{"x":"y"}])"));
    // A member name followed by a separate Write counts as that member's value.
    writer.WriteMemberName("named");
    writer.Write(Parse("{}"));
    writer.WriteStartArrayMember("a");
    writer.Write(std::uint64_t(0));
    writer.WriteNull();
    writer.WriteStartObject();
    writer.WriteEndObject();
    writer.WriteEndArray();
    writer.WriteStartObjectMember("o");
    writer.WriteEndObject();
    writer.WriteEndObject();
    EXPECT_EQ(output.ToString(), R"({"z":"text","u":4294967295,"u64":18446744073709551615,"b":false,)"
                                 R"("tree":[1,{"x":"y"}],"named":{},"a":[0,null,{}],"o":{}})");
}

TEST(SAJWriter, WritesPrettyOutput) {
    const auto tree = Parse(R"({"a":[1,"x"],"b":{},"c":[],"d":{"e":null}})");
    // Each level indents by the given count, a name is followed by ": ", and empty containers stay
    // on one line.
    EXPECT_EQ(WriteTree(tree, true, 2),
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"b\": {},\n"
              "  \"c\": [],\n"
              "  \"d\": {\n"
              "    \"e\": null\n"
              "  }\n"
              "}");
    // With indentation 0 the line breaks remain and only the indentation disappears.
    EXPECT_EQ(WriteTree(tree, true, 0),
              "{\n\"a\": [\n1,\n\"x\"\n],\n\"b\": {},\n\"c\": [],\n\"d\": {\n\"e\": null\n}\n}");
    // When pretty is false, the indentation is ignored.
    EXPECT_EQ(WriteTree(tree, false, 2), R"({"a":[1,"x"],"b":{},"c":[],"d":{"e":null}})");
    QX::MemoryOBinaryChannel output;
    JSONTest::ExpectThrow<QX::IllegalArgumentException>(
        [&] { JSON::SAJWriter writer(output, true, -1); },
        "Invalid indentation: the indentation must not be negative.", -50);
}

TEST(SAJWriter, TracksKindsBeyondTheInlineLevels) {
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, false, 10);
    std::string expected;
    std::vector<bool> objects;  // the kind of each open level
    for (int level = 0; level < 150; ++level) {
        // Levels 1, 4, 7 and so on are objects and the rest are arrays. Each level inside an
        // object needs the member name "k", so level 2 is written as "k":[ and level 3 as a bare
        // [.
        const bool object = level % 3 == 1;
        if (!objects.empty() && objects.back()) {
            expected += "\"k\":";
            object ? writer.WriteStartObjectMember("k") : writer.WriteStartArrayMember("k");
        } else {
            object ? writer.WriteStartObject() : writer.WriteStartArray();
        }
        expected += object ? "{" : "[";
        objects.push_back(object);
    }
    // While closing, the end of the wrong kind must throw and leave that level open, and only then
    // is the right end written. This checks the kind the writer keeps for each of the 150 levels.
    while (!objects.empty()) {
        SCOPED_TRACE(objects.size());
        if (objects.back()) {
            ExpectJSONError([&] { writer.WriteEndArray(); },
                            "Invalid JSON writer use: end of an array without its start.");
            writer.WriteEndObject();
        } else {
            ExpectJSONError([&] { writer.WriteEndObject(); },
                            "Invalid JSON writer use: end of an object without its start.");
            writer.WriteEndArray();
        }
        expected += objects.back() ? "}" : "]";
        objects.pop_back();
    }
    EXPECT_EQ(output.ToString(), expected);
    // The nested output must also parse, so every bracket and name landed where it belongs.
    EXPECT_NO_THROW((void)Parse(output.GetBytes()));
}

TEST(SAJWriter, HandsOverCompleteDocumentsInBlocksAndDropsIncompleteOnes) {
    // The same channel serves two writers, so its counters and bytes add up across both blocks.
    CountingChannel channel;
    {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartArray();
        writer.Write(QX::UniString("started"));
        // Bytes of a document that has not ended are held back, and none reach the channel.
        EXPECT_EQ(channel.writes, 0);
    }
    // The writer is gone with its array still open, so nothing reached the channel.
    EXPECT_EQ(channel.bytes, "");

    std::string expected = "[";
    {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartArray();
        // Flush hands over what has been written so far, here just "[", and calls the channel's
        // Flush once.
        writer.Flush();
        EXPECT_EQ(channel.bytes, "[");
        EXPECT_EQ(channel.flushes, 1);
        const QX::UniString large(std::string(10000, 'x') + "\n");
        for (unsigned int i = 0; i < 2000; ++i) {
            writer.Write(i);
            expected += std::to_string(i) + ",";
        }
        writer.Write(large);
        writer.WriteEndArray();
        // The string is 10000 'x' plus a newline, which is written as \n. The 2000 numbers take
        // 8890 bytes, so the whole document is about 19 KiB.
        expected += "\"" + std::string(10000, 'x') + "\\n\"]";
        // Complete without a Flush; about 19 KiB in few writes.
        EXPECT_EQ(channel.bytes, expected);
        // One write carried the flushed "[" and at most eight writes carry the rest.
        EXPECT_LE(channel.writes, 1 + 8);
        // Ending the document hands its bytes over without calling the channel's Flush.
        EXPECT_EQ(channel.flushes, 1);
    }
    // Destroying a writer whose document is complete adds nothing further.
    EXPECT_EQ(channel.bytes, expected);
}
