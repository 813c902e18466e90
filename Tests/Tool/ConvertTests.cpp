// varnhold-msg convert FROM TO: a payload of one content type turned into the payload of another content
// type of the same class in one step, multipart parts included with --parts; wrong pairs are wrong use and
// failures say which side failed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Tool/MultipartPayloads.h"
#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// One message of classes with both formats, its binary payload and its JSON payload, which convert turns
// into each other exactly (payloads are written as they are, without a line break).
TEST(ToolConvertTest, ConvertsBinaryToJsonAndBackExactly) {
    struct Case {
        const char* typeName;
        std::string binary;
        std::string json;
    };
    // String: three UTF-8 bytes under length 3. Error: code 5, then an empty message of length 0.
    // Authentication-request: a five-byte username, then a three-byte ticket whose JSON form is
    // the four base64 characters. Service-name-list: a count of 2, then length-prefixed names of 3
    // and 1 bytes.
    const Case cases[] = {
        {"boolean", Hex("01"), R"({"value":true})"},
        {"string", Hex("00000003 68 C3A9"), "{\"value\":\"h\xC3\xA9\"}"},
        {"error", Hex("00000005 00000000"), R"({"error-message":"","error-code":5})"},
        {"authentication-request", Hex("00000005 616c696365 00000003 00ff10"),
         R"({"username":"alice","ticket":"AP8Q"})"},
        {"service-name-list", Hex("00000002 00000003 616263 00000001 78"),
         R"([{"service-name":"abc"},{"service-name":"x"}])"},
        {"multipart", BinaryMultipart({{"boolean+binary", Hex("01")}}),
         JsonMultipart({{"boolean+binary", Hex("01")}})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.typeName);
        const std::string binary = std::string(row.typeName) + "+binary";
        const std::string json = std::string(row.typeName) + "+json";
        // Binary to JSON must give exactly the JSON text, and the JSON text must give back exactly
        // the binary bytes.
        RunResult result = Tool({"convert", binary, json}, row.binary);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, row.json);
        result = Tool({"convert", json, binary}, row.json);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out == row.binary) << result.out;
        // A JSON payload is read as any JSON text and written in the codec's compact form.
        result = Tool({"convert", json, json}, " \n" + row.json + "\n");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, row.json);
    }
}

TEST(ToolConvertTest, TakesTheEncodingsAndTheOutputFile) {
    ScratchDirectory directory;
    // Hex input may end in a line break. The base64 output of the compact JSON form is followed by
    // a line break, unlike raw output.
    RunResult result = Tool({"convert", "boolean+binary", "boolean+json", "--input-encoding", "hex",
                             "--output-encoding", "base64", "-o", directory.Path("out")},
                            "01\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(directory.Path("out")), "eyJ2YWx1ZSI6dHJ1ZX0=\n");

    WriteFile(directory.Path("in.json"), R"({"value":7})");
    // The full content type is accepted, and the short form matches in any letter case. The value
    // 7 comes out as the four bytes 00000007, in hex with a line break.
    result = Tool({"convert", "application/vnd.kolvenmark.varnhold.unsigned-integer-32+json",
                   "Unsigned-Integer-32+Binary", directory.Path("in.json"), "--output-encoding", "hex"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "00000007\n");
}

// binary+binary converts to itself only: raw, it is streamed through the tool and comes out as it went in.
TEST(ToolConvertTest, StreamsRawBinaryToItself) {
    ScratchDirectory directory;
    std::mt19937 generator(5);
    std::string bytes(3 * 1024 * 1024 + 7, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    // The framing is a four-byte size, here 3145735, in front of the raw bytes.
    const std::string framed = U32(static_cast<std::uint32_t>(bytes.size())) + bytes;
    WriteFile(directory.Path("framed"), framed);
    // Both the large message and an empty one (a zero size and no payload) must pass through
    // unchanged on a pipe.
    for (const std::string& payload : {framed, U32(0)}) {
        const RunResult result = Tool({"convert", "binary+binary", "binary+binary"}, payload);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out == payload) << result.out.size() << " bytes";
    }
    RunResult result = Tool(
        {"convert", "binary+binary", "binary+binary", directory.Path("framed"), "-o", directory.Path("out")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadFile(directory.Path("out")) == framed);
    // In hex, the payload passes through memory instead.
    result = Tool(
        {"convert", "binary+binary", "binary+binary", "--input-encoding", "hex", "--output-encoding", "hex"},
        "00000003 616263");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "00000003616263\n");

    // A payload cut short fails, and leaves the output file as it was.
    WriteFile(directory.Path("out"), "kept");
    // 1000 bytes are the 4 size bytes plus 996 payload bytes, against the announced 3145728 + 7 =
    // 3145735.
    result = Tool({"convert", "binary+binary", "binary+binary", "-o", directory.Path("out")},
                  framed.substr(0, 1000));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("varnhold-msg: convert binary+binary binary+binary failed:\n  IOException: "
                              "Failed to decode binary message: the input ended after 996 of 3145735 "
                              "payload bytes;"),
              std::string::npos)
        << result.err;
    // The failed convert must not replace the existing output file.
    EXPECT_EQ(ReadFile(directory.Path("out")), "kept");
}

TEST(ToolConvertTest, ConvertsThePartsOfAMultipartRecursively) {
    // Error code 5, then a message length of 0x0A = 10, the length of "Not found.".
    const std::string errorBinary = Hex("00000005 0000000A") + "Not found.";
    const std::string errorJson = R"({"error-message":"Not found.","error-code":5})";
    // The parts mix binary and JSON forms, and the nested multipart holds a binary error part.
    const std::string mixed =
        BinaryMultipart({{"boolean+binary", Hex("01")},
                         {"string+json", R"({"value":"x"})"},
                         {"multipart+json", JsonMultipart({{"error+binary", errorBinary}})}});
    const std::string allJson =
        JsonMultipart({{"boolean+json", R"({"value":true})"},
                       {"string+json", R"({"value":"x"})"},
                       {"multipart+json", JsonMultipart({{"error+json", errorJson}})}});
    const std::string allBinary =
        BinaryMultipart({{"boolean+binary", Hex("01")},
                         {"string+binary", Hex("00000001") + "x"},
                         {"multipart+binary", BinaryMultipart({{"error+binary", errorBinary}})}});

    // With --parts every part, including those inside the nested multipart, is turned into the
    // target format.
    RunResult result = Tool({"convert", "multipart+binary", "multipart+json", "--parts"}, mixed);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, allJson);
    result = Tool({"convert", "multipart+json", "multipart+binary", "--parts"}, allJson);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == allBinary);
    // Converting a multipart to its own format with --parts still normalises its parts to that
    // format.
    result = Tool({"convert", "multipart+binary", "multipart+binary", "--parts"}, mixed);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == allBinary);

    // Without --parts the parts stay as they are.
    result = Tool({"convert", "multipart+binary", "multipart+json"}, mixed);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              JsonMultipart({{"boolean+binary", Hex("01")},
                             {"string+json", R"({"value":"x"})"},
                             {"multipart+json", JsonMultipart({{"error+binary", errorBinary}})}}));
}

// A part that cannot be converted fails the command, naming the part; the first row is a control.
TEST(ToolConvertTest, APartThatCannotBeConvertedFailsNamingThePart) {
    struct Case {
        const char* name;
        std::string payload;
        std::vector<std::string> messages;
    };
    // Parts are named by their index, and nested ones by a dotted path: 0.0 is the first part of
    // the first part.
    const Case cases[] = {
        {"control", BinaryMultipart({{"boolean+binary", Hex("01")}}), {}},
        {"no JSON format",
         BinaryMultipart({{"boolean+binary", Hex("01")}, {"time+binary", Hex("FFFFFFFF")}}),
         {"MessageCodecException: Failed to convert multipart message: part 1 (time+binary) has no json "
          "format. [error code -7003, source tools/varnhold-msg/Convert]"}},
        {"raw bytes",
         BinaryMultipart({{"binary+binary", Hex("00000001 61")}}),
         {"Failed to convert multipart message: part 0 (binary+binary) has no json format."}},
        {"nested",
         BinaryMultipart({{"multipart+binary", BinaryMultipart({{"time+binary", Hex("00000000")}})}}),
         {"Failed to convert multipart message: part 0.0 (time+binary) has no json format."}},
        {"does not decode",
         BinaryMultipart({{"boolean+binary", Hex("02")}}),
         {"Failed to convert multipart message: part 0 does not decode as boolean+binary.",
          "\n  caused by "}},
        {"unknown content type",
         BinaryMultipartAsGiven({{"boolean+binary", Hex("01")}}),
         {"Failed to convert multipart message: part 0 has the unknown content type 'boolean+binary'."}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const RunResult result =
            Tool({"convert", "multipart+binary", "multipart+json", "--parts"}, row.payload);
        // Any row with expected messages must fail with exit code 1 and write nothing to standard
        // output.
        EXPECT_EQ(result.exitCode, row.messages.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.out.empty(), !row.messages.empty());
        for (const std::string& message : row.messages) {
            EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        }
    }
}

// Reading FROM and writing TO fail apart: the message says which, with the library's failure as the cause.
TEST(ToolConvertTest, AFailureSaysWhichSideFailed) {
    // 02 is not a valid boolean byte, so the read side fails, and the library's exception is given
    // as the cause.
    RunResult result = Tool({"convert", "boolean+binary", "boolean+json"}, Hex("02"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("varnhold-msg: convert boolean+binary boolean+json failed:\n  "
                              "MessageCodecException: Failed to read the boolean+binary payload. [error code "
                              "-7003, source tools/varnhold-msg/Convert"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("\n  caused by "), std::string::npos) << result.err;

    // A valid boolean followed by one spare byte fails on the leftover byte, with a singular
    // "byte" in the text.
    result = Tool({"convert", "boolean+binary", "boolean+json"}, Hex("01 01"));
    EXPECT_NE(result.err.find("Failed to read the boolean+binary payload."), std::string::npos) << result.err;
    EXPECT_NE(
        result.err.find("caused by MessageCodecException: Failed to decode payload: 1 byte is left over "
                        "after the message."),
        std::string::npos)
        << result.err;

    result = Tool({"convert", "boolean+json", "boolean+binary"}, "{\"value\":\n tru}");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(
        result.err.find("Failed to read the boolean+json payload at line 2, column 5 (byte offset 14)."),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("caused by JSONException: Failed to parse JSON: "), std::string::npos)
        << result.err;
}

// Pairs that convert cannot take are wrong use (exit 2); the first row is a control.
TEST(ToolConvertTest, RefusesPairsOfDifferentClassesOrOneFormat) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The first row is a control that must succeed. The others must exit with 2, print nothing to
    // standard output, and contain their text in standard error.
    const Case cases[] = {
        {{"convert", "boolean+binary", "boolean+json"}, ""},
        {{"convert", "boolean+binary", "string+json"},
         "varnhold-msg: cannot convert boolean+binary to string+json: they are messages of different classes "
         "(BooleanMessage, StringMessage). convert changes the format of a message, not its class.\n"},
        {{"convert", "time+binary", "time+binary"},
         "varnhold-msg: time+binary is the only format of TimeMessage: there is no other format to convert "
         "it "
         "to.\n"},
        {{"convert", "generic-service-1.0.boolean-1.0+json", "boolean+json"},
         "varnhold-msg: cannot convert generic-service-1.0.boolean-1.0+json to boolean+json: they are "
         "messages "
         "of different classes (JsonDataContainerBooleanMessage, BooleanMessage). convert changes the format "
         "of a message, not its class.\n"},
        {{"convert", "binary+binary", "multipart+binary"}, "different classes"},
        {{"convert", "boolean+binary", "boolean+json", "--parts"},
         "varnhold-msg: --parts applies to multipart content types only.\n"},
        {{"convert", "boolean+binary", "boolen+json"}, "unknown content type 'boolen+json'. Did you mean:"},
        {{"convert", "boolean+binary"}, "TO"},
        {{"convert", "boolean+binary", "boolean+json", "/tmp"},
         "varnhold-msg: '/tmp' is a directory; FILE is a file, or '-' for standard input.\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(Trace(row.arguments));
        // Every row gets the same one-byte input; rows refused as wrong use fail before they read
        // it.
        const RunResult result = Tool(row.arguments, Hex("01"));
        EXPECT_EQ(result.exitCode, row.message.empty() ? 0 : 2) << result.err;
        if (!row.message.empty()) {
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        }
    }
}

}  // namespace
