// The JSON parser against the conformance suite (each case accepted or refused as decided), and its two
// readers, for small and for large documents, agreeing on every document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "JSONTestSupport.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

using JSONTest::Accepts;
using JSONTest::ExpectJSONError;
using JSONTest::NestedArrays;
using JSONTest::Parse;
using JSONTest::ReadFile;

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
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 300u);
    std::size_t decided = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const std::string text = ReadFile(path);
        if (refusedDuplicates.count(name) != 0) {
            ExpectJSONError([&] { (void)Parse(text); }, refusedDuplicates.at(name));
        } else if (name[0] == 'y') {
            EXPECT_TRUE(Accepts(text));
        } else if (name[0] == 'n') {
            EXPECT_FALSE(Accepts(text));
        } else if (name[0] == 'i') {
            ASSERT_EQ(implementationDefined.count(name), 1u) << "no outcome recorded";
            EXPECT_EQ(Accepts(text), implementationDefined.at(name));
            ++decided;
        }
    }
    EXPECT_EQ(decided, implementationDefined.size());
}

// What parsing makes of a text: the tree written back compactly, or the error.
std::string Outcome(std::string_view text) {
    try {
        const auto tree = Parse(text);
        QX::MemoryOBinaryChannel output;
        {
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
    const std::string padding(JSON::Detail::SmallDocumentLimit + 1, ' ');
    std::vector<std::string> texts = {
        R"({"a":1})",
        " [ -12 ,\t0 ,\n123456789012345678\r] ",
        "123456789012345678",
        "1234567890123456789",
        R"({"":99452448746949672920})",
        "-999999999999999999",
        "-9999999999999999999",
        "-9223372036854775808",
        "18446744073709551615",
        "-0",
        "-01",
        "01",
        "0",
        "-",
        "1.0",
        "1e5",
        "1E5",
        "[1,]",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({"a":1 "b":2})",
        "truex",
        "true",
        "false",
        "null",
        R"([true"x"])",
        R"([1"x"])",
        "[nul]",
        R"({"a":1,"a":2})",
        R"({"a":{"a":{}},"b":[[],{}]})",
        R"({"":0,"b":""})",
        R"("\u0041")",
        R"("a\"b")",
        "\"\xC3\xA9\"",
        "\"\x7f\"",
        "\"\x1f\"",
        std::string("[\"a\0b\"]", 7),
        std::string("[1,\0]", 5),
        "",
        " ",
        "[1 2]",
        R"({"a":"b"}x)",
        R"({"a":"b"}})",
        "[]]",
        "[",
        "{",
        R"({"a")",
        R"({"a":)",
        R"({1:2})",
        "[-]",
        "[--1]",
        "[+1]",
        "[1,,2]",
        "[.5]",
        "[5.]",
        R"("abc)",
        "\"",
        "nul",
        "[tru]",
        "[true false]",
    };
    for (unsigned int depth : {31u, 32u, 33u}) {
        texts.push_back(JSONTest::NestedArrays(depth, "7"));
        texts.push_back(JSONTest::NestedArrays(depth, ""));
    }
    for (const auto& entry : std::filesystem::directory_iterator(VARNHOLD_JSON_TEST_SUITE_DIR)) {
        texts.push_back(ReadFile(entry.path()));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << "text: " << text);
        EXPECT_EQ(Outcome(text), Outcome(text + padding));
    }
}
