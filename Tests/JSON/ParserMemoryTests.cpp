// What the parser holds for large documents: the bytes it asks the heap for while it parses documents of
// the shapes that cost it most per byte stay within 10 times the document plus a fixed 16 MiB, and the path
// that keeps it there (Detail/LargeDocument.h) answers exactly what the parser answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "Support/AllocationCounting.h"
#include "Support/DocumentShapes.h"
#include "varnhold-messages/JSON/Detail/LargeDocument.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

namespace {

using JSONTest::ReadFile;

constexpr std::size_t BytesPerDocumentByte = 10;
constexpr std::size_t FixedBytes = 16 * 1024 * 1024;

// The bytes the parse of `text` asks the heap for, the tree it keeps included. The counter adds up every
// request, so it bounds the peak from above.
std::size_t BytesToParse(const std::string& text, bool fromChannel) {
    JSON::JDOMParser parser;
    QX::MemoryIBinaryChannel input(text);
    QX::Ref<JSON::Value, QX::Counter> tree;
    TestSupport::AllocationCounting counting;
    tree = fromChannel ? parser.Parse(input, false) : parser.Parse(text);
    counting.Stop();
    EXPECT_NE(tree, nullptr);
    return counting.GetBytes();
}

std::string Write(const QX::Ref<JSON::Value, QX::Counter>& tree) {
    QX::MemoryOBinaryChannel output;
    {
        JSON::SAJWriter writer(output, false, 10);
        writer.Write(tree);
    }
    return output.ToString();
}

// The tree written back, or the error; "declined" when the large path answers nothing.
std::string Outcome(const std::function<QX::Ref<JSON::Value, QX::Counter>()>& parse) {
    try {
        const QX::Ref<JSON::Value, QX::Counter> tree = parse();
        return tree.IsNull() ? "declined" : "tree " + Write(tree);
    } catch (const JSON::JSONException& e) {
        return "error " + e.GetMessage().ToStdString();
    }
}

}  // namespace

TEST(ParserMemory, StaysWithinTenTimesTheDocumentForEveryShape) {
    constexpr std::size_t Small = 2 * 1024 * 1024;
    constexpr std::size_t Large = 4 * 1024 * 1024;
    for (const TestSupport::DocumentShape& shape : TestSupport::DocumentShapes()) {
        const std::string small = shape.make(Small);
        const std::string large = shape.make(Large);
        for (const bool fromChannel : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << shape.name << (fromChannel ? " from a channel" : " from a string"));
            const std::size_t smallBytes = BytesToParse(small, fromChannel);
            const std::size_t largeBytes = BytesToParse(large, fromChannel);
            EXPECT_LE(smallBytes, BytesPerDocumentByte * small.size() + FixedBytes);
            EXPECT_LE(largeBytes, BytesPerDocumentByte * large.size() + FixedBytes);
            // What each further byte of document costs, apart from the fixed part.
            EXPECT_LE(largeBytes - std::min(smallBytes, largeBytes),
                      BytesPerDocumentByte * (large.size() - small.size()));
        }
    }
}

TEST(ParserMemory, LargeDocumentPathAnswersAsTheParser) {
    // Each text is made large with white space; the path either builds the tree the parser builds, raises
    // the same duplicate name, or leaves a refused document to the full parser.
    const std::string padding(JSON::Detail::SmallDocumentLimit + 1, ' ');
    std::string manyMembers = "{";
    for (int i = 0; i < 40; ++i) {
        manyMembers += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    std::vector<std::string> texts = {
        "0",
        "-0",
        "-0.0",
        "1.5e3",
        "1E5",
        "1e+5",
        "1e-400",
        "-1e-400",
        "4.9e-324",
        "2.4703282292062328e-324",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "17976931348623157e292",
        "0.1e310",
        "9e308",
        "0.00000000000000000000000000000000001e340",
        "0e99999999999999999999",
        "1e99999999999999999999",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "9223372036854775807",
        "9223372036854775808",
        "00",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "01",
        "-01",
        "1x",
        R"("\u00e9\ud83d\ude00\/\b\f\n\r\t\"\\")",
        R"("\ud800")",
        R"("\udc00x")",
        R"("\ud800\u0041")",
        R"("\u00G0")",
        R"("\x")",
        "\"\x1f\"",
        "\"\x7f\"",
        "\"\xC3\xA9\"",
        "\"\xC3\x28\"",
        "\"abc",
        "tru",
        "nulll",
        "[true false]",
        "[1,]",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({"\u0061":1,"a":2})",
        manyMembers + "\"m7\":0}",
        manyMembers + "\"m40\":0}",
        "[] []",
        "",
        "[[], {}, [[{}]], {\"a\": []}]",
        JSONTest::NestedArrays(JSON::JDOMParser::MaxNestingDepth, ""),
        JSONTest::NestedArrays(JSON::JDOMParser::MaxNestingDepth + 1, ""),
        JSONTest::NestedArrays(JSON::JDOMParser::MaxNestingDepth, "7"),
    };
    for (const auto& entry : std::filesystem::directory_iterator(VARNHOLD_JSON_TEST_SUITE_DIR)) {
        texts.push_back(ReadFile(entry.path()));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "text: " << text);
        const std::string large = text + padding;
        const std::string expected = Outcome([&] { return JSONTest::Parse(text); });
        JSON::Detail::LargeDocumentState state;
        const std::string path = Outcome([&] {
            return JSON::Detail::ParseLargeDocument(large.data(), large.size(),
                                                    JSON::JDOMParser::MaxNestingDepth, state);
        });
        if (expected.rfind("error", 0) == 0 && expected.find("duplicate member name") == std::string::npos) {
            EXPECT_EQ(path, "declined");
        } else {
            EXPECT_EQ(path, expected);
        }
    }
}
