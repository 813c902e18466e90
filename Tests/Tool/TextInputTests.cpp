// varnhold-msg reads payloads as the usual tools write them: Base64 wrapped into lines by base64 (or
// e-mail), hex in xxd -p lines; anything else outside the alphabet is refused, naming its offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// A string+binary payload of 300 bytes of text, long enough for base64 and xxd to wrap it.
std::string LongPayload() {
    const RunResult encoded =
        Tool({"encode", "string+binary"}, R"({"value":")" + std::string(296, 'q') + R"("})");
    EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
    return encoded.out;
}

TEST(ToolTextInputTest, ReadsWhatBase64AndXxdWrite) {
    ScratchDirectory directory;
    const std::string payload = LongPayload();
    ASSERT_EQ(payload.size(), 300u);
    WriteFile(directory.Path("payload"), payload);
    const std::string expected = R"({"value":")" + std::string(296, 'q') + "\"}\n";
    const std::string tool = "'" + Program + "'";
    const std::string file = "'" + directory.Path("payload") + "'";
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"base64", "base64 " + file + " | " + tool + " decode string+binary --input-encoding base64"},
        {"base64 -w 20",
         "base64 -w 20 " + file + " | " + tool + " decode string+binary --input-encoding base64"},
        {"base64 with CRLF",
         "base64 " + file + " | sed 's/$/\\r/' | " + tool + " decode string+binary --input-encoding base64"},
        {"xxd -p", "xxd -p " + file + " | " + tool + " decode string+binary --input-encoding hex"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const RunResult result = Shell(row.line);
        if (result.err.find("not found") != std::string::npos) {
            continue;  // xxd comes with vim's packages, which a machine may lack
        }
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected);
    }
}

// The first row is a control that must succeed; the others are refused with the offset in the input.
TEST(ToolTextInputTest, Base64AllowsLineBreaksAndSurroundingBlanksOnly) {
    struct Case {
        std::string input;
        std::string message;  // empty: accepted
    };
    const Case cases[] = {
        {" \t\nAAAA\r\nAQ==\n\n \t", ""},
        {"AA\nAA\nAQ\n==", ""},
        {"AAAA AQ==", "Invalid Base64 input: ' ' at offset 4 is not a Base64 character."},
        {"AAAA\tAQ==", "Invalid Base64 input: byte 9 at offset 4 is not a Base64 character."},
        {"AAAA\nA*Q=", "Invalid Base64 input: '*' at offset 6 is not a Base64 character."},
        {"AAAA-AQ==", "Invalid Base64 input: '-' at offset 4 is not a Base64 character."},
        {"AQ==\nAQ==", "Invalid Base64 input: the padding at offset 2 is followed by more text."},
        {"AAAA\nAQ=", "Invalid Base64 input: length not a multiple of 4."},
        {"AAAAAR==", "Invalid Base64 input: non-zero bits after the last byte."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.input);
        const RunResult result =
            Tool({"decode", "unsigned-integer-32+binary", "--input-encoding", "base64"}, row.input);
        if (row.message.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.out, "{\"value\":1}\n");
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("IllegalArgumentException: " + row.message + " [error code -50"),
                      std::string::npos)
                << result.err;
        }
    }
}

// Multipart parts carry Base64 too, and there the format's own strict Base64 holds: a line break inside
// a part's content is refused.
TEST(ToolTextInputTest, TheFormatsBase64StaysStrict) {
    const std::string prefix =
        R"({"parts":[{"content-type":"application/vnd.kolvenmark.varnhold.boolean+binary","content":")";
    RunResult result = Tool({"decode", "multipart+json"}, prefix + R"(AQ=="}]})");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    result = Tool({"decode", "multipart+json"}, prefix + R"(A\nQ=="}]})");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Failed to decode multipart message."), std::string::npos) << result.err;
}

}  // namespace
