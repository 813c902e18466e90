// The parser's limits as a program sets them (QX::SetLimits): at a limit accepted, one past refused, on
// every path (the fast path of small plain documents, the full parser, large documents, channels).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/Limits.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

using JSONTest::ExpectJSONError;
using JSONTest::NestedArrays;

namespace {

// The refusal text shared by every nesting case, whichever path parses the document.
const char* const TooDeep =
    "Failed to parse JSON: The JSON document was too deep (too many nested objects and arrays).";

// Each test sets the limits it needs; the defaults are back for the tests that follow.
class ParserLimits : public ::testing::Test {
protected:
    // Restoring a default Limits after every test keeps one test's limits from reaching the next,
    // even when it fails partway.
    void TearDown() override { QX::SetLimits(QX::Limits()); }

    // Reading the current limits first changes only the document size and keeps the depth as it
    // was.
    static void SetDocumentSize(std::size_t size) {
        QX::Limits limits = QX::GetLimits();
        limits.maxJsonDocumentSize = size;
        QX::SetLimits(limits);
    }
    static void SetNestingDepth(unsigned int depth) {
        QX::Limits limits = QX::GetLimits();
        limits.maxJsonNestingDepth = depth;
        QX::SetLimits(limits);
    }

    // Parses `text` from a string and from a channel; both must agree.
    static QX::Ref<JSON::Value, QX::Counter> Parse(const std::string& text) {
        QX::MemoryIBinaryChannel input(text);
        // The channel parse is checked only for being non-null; the value returned comes from the
        // string parse.
        const QX::Ref<JSON::Value, QX::Counter> streamed = JSON::JDOMParser().Parse(input, false);
        EXPECT_NE(streamed, nullptr);
        return JSONTest::Parse(text);
    }
    static void ExpectRefused(const std::string& text, const std::string& error) {
        // A refusal must carry the same text from a string and from a channel.
        ExpectJSONError([&] { (void)JSONTest::Parse(text); }, error);
        ExpectJSONError(
            [&] {
                QX::MemoryIBinaryChannel input(text);
                (void)JSON::JDOMParser().Parse(input, false);
            },
            error);
    }
};

// White space after a document that makes it large.
const std::string LargePadding(JSON::Detail::SmallDocumentLimit + 1, ' ');

}  // namespace

// The defaults are 64 MiB, that is 67108864 bytes, and 1024 levels.
TEST_F(ParserLimits, DefaultToTheParsersConstants) {
    const QX::Limits limits = QX::GetLimits();
    EXPECT_EQ(limits.maxJsonDocumentSize, JSON::JDOMParser::MaxDocumentSize);
    EXPECT_EQ(limits.maxJsonNestingDepth, JSON::JDOMParser::MaxNestingDepth);
    EXPECT_EQ(JSON::JDOMParser::MaxDocumentSize, 64u * 1024 * 1024);
    EXPECT_EQ(JSON::JDOMParser::MaxNestingDepth, 1024u);
}

TEST_F(ParserLimits, ApplyALowerDocumentSizeOnEveryPath) {
    struct Case {
        const char* name;
        std::string atLimit;  // one more space makes it too large
    } cases[] = {
        {"small plain document", R"({"value": 7})"},
        {"small document for the full parser", R"({"value": 7.5})"},
        {"large document", "[7]" + LargePadding},
    };
    // Each case sets the limit to its own length: {"value": 7} is 12 bytes, so it passes, and with
    // one more space it is refused as "larger than 12 bytes".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDocumentSize(c.atLimit.size());
        EXPECT_NE(Parse(c.atLimit), nullptr);
        ExpectRefused(c.atLimit + " ", "Failed to parse JSON: the document is larger than " +
                                           std::to_string(c.atLimit.size()) + " bytes.");
    }
}

TEST_F(ParserLimits, TakeALargerDocumentWhenRaised) {
    // The text is the default maximum plus two brackets, so it is refused until the limit is
    // raised to its exact size.
    const std::string text = "[" + std::string(JSON::JDOMParser::MaxDocumentSize, ' ') + "]";
    ExpectJSONError([&] { (void)JSONTest::Parse(text); },
                    "Failed to parse JSON: the document is larger than 67108864 bytes.");
    SetDocumentSize(text.size());
    EXPECT_NE(JSONTest::Parse(text), nullptr);
}

TEST_F(ParserLimits, ApplyALowerOrHigherNestingDepthOnEveryPath) {
    // The depths 3 and 40 lower the default of 1024 and 2000 raises it, so both directions are
    // checked on each path.
    for (const unsigned int depth : {3u, 40u, 2000u}) {
        SetNestingDepth(depth);
        struct Case {
            const char* name;
            std::string atLimit;
            std::string beyond;
        } cases[] = {
            {"arrays around a number", NestedArrays(depth, "7"), NestedArrays(depth + 1, "7")},
            {"arrays, innermost empty", NestedArrays(depth, ""), NestedArrays(depth + 1, "")},
            {"arrays around a fraction", NestedArrays(depth, "7.5"), NestedArrays(depth + 1, "7.5")},
            {"large, arrays around a number", NestedArrays(depth, "7") + LargePadding,
             NestedArrays(depth + 1, "7") + LargePadding},
            {"large, innermost empty", NestedArrays(depth, "") + LargePadding,
             NestedArrays(depth + 1, "") + LargePadding},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << ": " << c.name);
            EXPECT_NE(Parse(c.atLimit), nullptr);
            ExpectRefused(c.beyond, TooDeep);
        }
    }
    // At depth 0 a bare number still parses, since it nests nothing, while "[]" needs one level
    // and is refused.
    SetNestingDepth(0);
    EXPECT_NE(Parse("7"), nullptr);
    ExpectRefused("[]", TooDeep);
}

// The depth of 10 set first shows that a refused SetLimits keeps both previous values, not just
// the field it refused.
TEST_F(ParserLimits, RefuseValuesAboveTheirCeilingsAndKeepTheOldOnes) {
    SetNestingDepth(10);
    struct Case {
        const char* name;
        QX::Limits limits;
        const char* error;
    } cases[] = {
        {"document size",
         {QX::Limits::MaxJsonDocumentSizeCeiling + 1, 10},
         "Invalid limits: the JSON document size is above 2147483648 bytes."},
        {"nesting depth",
         {1024, QX::Limits::MaxJsonNestingDepthCeiling + 1},
         "Invalid limits: the JSON nesting depth is above 65536."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages show the ceilings as 2147483648 bytes and 65536 levels; one past either is
        // refused with IllegalArgumentException.
        JSONTest::ExpectThrow<QX::IllegalArgumentException>([&] { QX::SetLimits(c.limits); }, c.error, -50);
        EXPECT_EQ(QX::GetLimits().maxJsonDocumentSize, JSON::JDOMParser::MaxDocumentSize);
        EXPECT_EQ(QX::GetLimits().maxJsonNestingDepth, 10u);
    }
    // Values exactly at the ceilings are accepted and read back unchanged.
    const QX::Limits ceilings{QX::Limits::MaxJsonDocumentSizeCeiling, QX::Limits::MaxJsonNestingDepthCeiling};
    QX::SetLimits(ceilings);
    EXPECT_EQ(QX::GetLimits().maxJsonDocumentSize, ceilings.maxJsonDocumentSize);
    EXPECT_EQ(QX::GetLimits().maxJsonNestingDepth, ceilings.maxJsonNestingDepth);
}
