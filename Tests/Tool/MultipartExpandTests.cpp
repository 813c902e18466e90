// varnhold-msg decode --expand: a multipart's parts decoded by their own content types, nested multiparts
// included, in both multipart formats; failures name the part.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tool/MultipartPayloads.h"
#include "Tool/ToolHelpers.h"
#include "varnhold-messages/QX/EscapedText.h"

namespace {

using namespace ToolTest;

const std::string True = Hex("01");
const std::string StringJson = R"({"value":"x"})";
const std::string ErrorBinary = Hex("00000005 0000000A") + "Not found.";
const std::string ErrorJson = R"({"error-message":"Not found.","error-code":5})";

std::string ExpandedPart(const std::string& type, const std::string& message) {
    return "{\"content-type\":\"" + Prefix + type + "\",\"message\":" + message + "}";
}

// A boolean, a string and a multipart holding an error; the inner multipart is in the other format than
// the outer one, so that both decoders are taken at both levels.
TEST(ToolMultipartExpandTest, ExpandsEveryPartRecursivelyInBothFormats) {
    struct Case {
        const char* outerType;
        bool outerIsBinary;
        const char* innerType;
        std::string inner;
        const char* errorType;
    };
    const Case cases[] = {
        {"multipart+binary", true, "multipart+json", JsonMultipart({{"error+binary", ErrorBinary}}),
         "error+binary"},
        {"multipart+json", false, "multipart+binary", BinaryMultipart({{"error+json", ErrorJson}}),
         "error+json"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.outerType);
        const std::vector<Part> parts = {
            {"boolean+binary", True}, {"string+json", StringJson}, {row.innerType, row.inner}};
        const std::string payload = row.outerIsBinary ? BinaryMultipart(parts) : JsonMultipart(parts);
        const std::string expected =
            "{\"parts\":[" + ExpandedPart("boolean+binary", R"({"value":true})") + "," +
            ExpandedPart("string+json", StringJson) + "," +
            ExpandedPart(row.innerType, "{\"parts\":[" + ExpandedPart(row.errorType, ErrorJson) + "]}") +
            "]}\n";
        RunResult result = Tool({"decode", row.outerType, "--expand"}, payload);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected);

        // Without --expand the parts stay encoded, and that form encodes back to the same payload.
        result = Tool({"decode", row.outerType}, payload);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, JsonMultipart(parts) + "\n");
        result = Tool({"encode", row.outerType}, result.out);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out == payload);
    }
}

TEST(ToolMultipartExpandTest, ShowsRawPartsAsBase64AndIndentsWhenPretty) {
    const std::string payload =
        JsonMultipart({{"binary+binary", Hex("00000003") + "abc"}, {"time+binary", Hex("FFFFFFFF")}});
    RunResult result = Tool({"decode", "multipart+json", "--expand"}, payload);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"parts\":[" + ExpandedPart("binary+binary", "\"YWJj\"") + "," +
                              ExpandedPart("time+binary", R"({"value":-1})") + "]}\n");

    result = Tool({"decode", "multipart+binary", "--expand", "--pretty"},
                  BinaryMultipart({{"boolean+binary", True}}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\n  \"parts\": [\n    {\n      \"content-type\": \"" + Prefix +
                  "boolean+binary\",\n      \"message\": {\n        \"value\": true\n      }\n    }\n"
                  "  ]\n}\n");
}

// Each failure is exit 1 with a message that names the part, and no output. The first row is a control
// that must succeed.
TEST(ToolMultipartExpandTest, FailureNamesThePart) {
    std::string deep = BinaryMultipart({});
    for (int level = 0; level < 33; ++level) {
        deep = BinaryMultipart({{"multipart+binary", deep}});
    }
    std::string deepest = BinaryMultipart({});
    for (int level = 0; level < 32; ++level) {
        deepest = BinaryMultipart({{"multipart+binary", deepest}});
    }
    struct Case {
        const char* name;
        std::string payload;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"control: 32 nested levels", deepest, {}},
        {"unknown content type",
         BinaryMultipart({{"boolean+binary", True}, {"nothing+binary", True}}),
         {"varnhold-msg: decode multipart+binary failed:\n  MessageCodecException: Failed to expand "
          "multipart "
          "message: part 1 has the unknown content type "
          "'application/vnd.kolvenmark.varnhold.nothing+binary'. "
          "[error code -7003, source tools/varnhold-msg/Commands]\n"}},
        {"nested part that does not decode",
         BinaryMultipart(
             {{"boolean+binary", True},
              {"string+json", StringJson},
              {"multipart+binary", BinaryMultipart({{"error+binary", ErrorBinary.substr(0, 9)}})}}),
         {"MessageCodecException: Failed to expand multipart message: part 2.0 does not decode as "
          "error+binary. "
          "[error code -7003, source tools/varnhold-msg/Commands]\n  caused by IOException: "}},
        {"bytes left over in a part",
         BinaryMultipart({{"boolean+binary", True + True}}),
         {"part 0 does not decode as boolean+binary.",
          "\n  caused by MessageCodecException: Failed to decode payload: 1 byte is left over after the "
          "message."}},
        {"nesting too deep",
         deep,
         {"part 0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 nests multiparts deeper "
          "than "
          "32 levels."}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const RunResult result = Tool({"decode", "multipart+binary", "--expand"}, row.payload);
        EXPECT_EQ(result.exitCode, row.messages.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.out.empty(), !row.messages.empty());
        for (const std::string& message : row.messages) {
            EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        }
    }
}

// A part is expanded only under its exact content type, which is how a receiver compares it: the short,
// other-case and parameterised forms that the command line takes are refused in a payload. The part sits
// inside the second one, so that the message shows the nested naming; a content type from the payload is
// shown escaped and cut. The first row is a control that must succeed.
TEST(ToolMultipartExpandTest, PartsAreExpandedOnlyUnderTheirExactContentType) {
    const std::string full = Prefix + "boolean+binary";
    const std::string didYouMean = "' (content types are compared exactly; did you mean '" + full + "'?).";
    const std::string oddType = "it's\\\n\x1b[2J\xe2\x80\xae", longType(1000, 'z');
    struct Case {
        const char* name;
        std::string contentType;
        std::string message;  // empty when the part is expanded
    };
    const Case cases[] = {
        {"exact", full, ""},
        {"short form", "boolean+binary", "'boolean+binary" + didYouMean},
        {"short form in capitals", "BOOLEAN+binary", "'BOOLEAN+binary" + didYouMean},
        {"other case", Prefix + "Boolean+Binary", "'" + Prefix + "Boolean+Binary" + didYouMean},
        {"parameters", full + ";charset=x", "'" + full + ";charset=x" + didYouMean},
        {"blank after", full + " ", "'" + full + " " + didYouMean},
        {"unknown", Prefix + "nothing+binary", "'" + Prefix + "nothing+binary'."},
        {"unknown, escaped", oddType, "'" + QX::EscapedText(oddType).ToStdString() + "'."},
        {"unknown, cut", longType, "'" + QX::EscapedText(longType).ToStdString() + "'."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string payload =
            BinaryMultipart({{"boolean+binary", True},
                             {"multipart+binary", BinaryMultipartAsGiven({{row.contentType, True}})}});
        const RunResult result = Tool({"decode", "multipart+binary", "--expand"}, payload);
        if (row.message.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_NE(
                result.out.find("{\"parts\":[" + ExpandedPart("boolean+binary", R"({"value":true})") + "]}"),
                std::string::npos)
                << result.out;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "varnhold-msg: decode multipart+binary failed:\n  MessageCodecException: Failed to expand "
                  "multipart message: part 1.0 has the unknown content type " +
                      row.message + " [error code -7003, source tools/varnhold-msg/Commands]\n");
        // Shown escaped and bounded: no control character but the line breaks, and not the whole input.
        EXPECT_EQ(result.err.find_first_of(std::string("\x00\x01\x1b\x7f\r", 5)), std::string::npos);
        EXPECT_EQ(result.err.find("\xe2\x80\xae"), std::string::npos);  // U+202E, which reverses text
        EXPECT_LT(result.err.size(), 600u);
    }
}

TEST(ToolMultipartExpandTest, ExpandIsForMultipartsOnly) {
    const RunResult result = Tool({"decode", "boolean+binary", "--expand"}, True);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "varnhold-msg: --expand applies to multipart content types only.\n");
}

}  // namespace
