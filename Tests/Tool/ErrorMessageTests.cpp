// varnhold-msg's errors say where and what: the line and column where a JSON text stops parsing, what was
// expected where the library says only "Null reference.", that it is the JSON form that failed, the close
// match of a mistyped command, and a directory given as a file as a wrong use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// Texts that the library's parser refuses, each placed at the byte where no JSON document can go on; the
// library's exception stays the cause, its text unchanged. The first row is a control that must succeed.
TEST(ToolErrorMessageTest, AJsonFormThatDoesNotParseIsPlaced) {
    struct Case {
        const char* name;
        std::string form;
        std::string where;  // empty: accepted
    };
    const std::string deep = std::string(1025, '[') + std::string(1025, ']');
    const Case cases[] = {
        {"control", "{\"value\": true}\n", ""},
        {"cut short", "{\"value\":", " at line 1, column 10 (byte offset 9)"},
        {"misspelt literal", "{\n  \"value\": tru\n}", " at line 2, column 15 (byte offset 16)"},
        {"missing comma", "{\"value\":true \"x\":1}", " at line 1, column 15 (byte offset 14)"},
        {"trailing comma", "{\"value\":true,}", " at line 1, column 15 (byte offset 14)"},
        {"text after the document", "{\"value\":true} x", " at line 1, column 16 (byte offset 15)"},
        {"columns count characters", "{\"n\":\"\xC3\xA9\xC3\xA9\", \"value\":.5}",
         " at line 1, column 20 (byte offset 21)"},
        {"control character in a string", "{\"value\":\"a\tb\"}", " at line 1, column 12 (byte offset 11)"},
        {"invalid UTF-8", "{\"value\":\"a\xFF\"}", " at line 1, column 12 (byte offset 11)"},
        {"duplicate member name", "{\"value\":true,\n\"value\":false}",
         " at line 2, column 1 (byte offset 15)"},
        {"unpaired surrogate", "{\"value\":\"\\ud800x\"}", " at line 1, column 11 (byte offset 10)"},
        {"integer beyond 64 bits", "{\"value\":18446744073709551616}",
         " at line 1, column 10 (byte offset 9)"},
        {"too deep", deep, " at line 1, column 1025 (byte offset 1024)"},
        {"empty", "", " at line 1, column 1 (byte offset 0)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const RunResult result = Tool({"encode", "boolean+binary"}, row.form);
        if (row.where.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("varnhold-msg: encode boolean+binary failed:\n  MessageCodecException: "
                                  "Failed to read the JSON form of boolean+binary" +
                                  row.where + ". [error code -7003, source tools/varnhold-msg/Commands]\n"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("\n  caused by JSONException: Failed to parse JSON: "), std::string::npos)
            << result.err;
    }
    // A JSON payload to decode is placed the same way.
    const RunResult result = Tool({"decode", "boolean+json"}, "{\"value\":tru}");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(
        result.err.find("Failed to read the boolean+json payload at line 1, column 13 (byte offset 12)."),
        std::string::npos)
        << result.err;
}

// Every text of the JSON test suite that the library refuses as not parsing is placed somewhere: the tool's
// checker of the grammar agrees with the library's parser on what fails.
TEST(ToolErrorMessageTest, EveryRefusedTextOfTheJsonTestSuiteIsPlaced) {
    const std::filesystem::path directory = VARNHOLD_JSON_TEST_SUITE_DIR;
    if (!std::filesystem::is_directory(directory)) {
        GTEST_SKIP() << directory << " is missing";
    }
    unsigned int refused = 0;
    for (const auto& file : std::filesystem::directory_iterator(directory)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("n_", 0) != 0 && name.rfind("i_", 0) != 0) {
            continue;
        }
        const RunResult result = Tool({"encode", "boolean+json", file.path().string()});
        if (result.err.find("Failed to parse JSON: ") == std::string::npos) {
            continue;  // accepted, or refused for what it holds rather than how it is written
        }
        ++refused;
        EXPECT_NE(result.err.find("Failed to read the JSON form of boolean+json at line "), std::string::npos)
            << name << "\n"
            << result.err;
    }
    EXPECT_GT(refused, 150u);
}

// Where the library says only "Null reference." for a value of the wrong kind, the tool adds what it
// expected where, from the form that the library writes for the class.
TEST(ToolErrorMessageTest, AValueOfTheWrongKindSaysWhatWasExpectedWhere) {
    struct Case {
        std::vector<std::string> arguments;
        std::string form;
        std::string message;
    };
    const Case cases[] = {
        {{"encode", "boolean+binary"},
         "[]",
         "Failed to read the JSON form of boolean+binary: expected an object at the top level, found an "
         "array."},
        {{"encode", "multipart+binary"},
         R"({"parts":[{"content-type":"x","content":""},7]})",
         "Failed to read the JSON form of multipart+binary: expected an object at parts[1], found a number."},
        {{"encode", "boolean-list+json"},
         R"({"value":[true,"false"]})",
         "Failed to read the JSON form of boolean-list+json: expected a boolean at value[1], found a "
         "string."},
        {{"encode", "service-description-list+binary"},
         R"([{"service-name":{"service-name":"a"},"service-version":[]}])",
         "expected an object at [0].service-version, found an array."},
        {{"decode", "generic-service-1.0.boolean-1.0+json"},
         R"({"data-content-type":"application/vnd.kolvenmark.varnhold.generic-service-1.0.boolean-1.0+json",)"
         R"("data":"yes"})",
         "Failed to read the generic-service-1.0.boolean-1.0+json payload: expected a boolean at data, found "
         "a "
         "string."},
        {{"decode", "service-name-list+json"},
         "{}",
         "Failed to read the service-name-list+json payload: expected an array at the top level, found an "
         "object."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(Trace(row.arguments));
        const RunResult result = Tool(row.arguments, row.form);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("\n  caused by NullReferenceException: Null reference. [error code -50"),
                  std::string::npos)
            << result.err;
    }
}

// An encode that fails on its input says that reading the JSON form failed, with the library's exception
// as its cause, also where the tool has nothing to add.
TEST(ToolErrorMessageTest, AnEncodeFailureSaysTheJsonFormFailed) {
    const RunResult result = Tool({"encode", "boolean+binary"}, R"({"value":1})");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.err,
        "varnhold-msg: encode boolean+binary failed:\n"
        "  MessageCodecException: Failed to read the JSON form of boolean+binary. [error code -7003, source "
        "tools/varnhold-msg/Commands]\n"
        "  caused by MessageCodecException: Failed to decode boolean message. [error code -7003, source "
        "Server/Communication/Messages/Extensions/JsonBooleanMessageExtensions]\n"
        "  caused by JSONException: Member 'value' is not a boolean. [error code -7003, source "
        "JSON/ObjectValue]\n");
}

TEST(ToolErrorMessageTest, AMistypedCommandGetsItsCloseMatch) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;  // a part of it
        std::string err;
    };
    const Case cases[] = {
        {{"decod", "boolean+binary"},
         2,
         "",
         "varnhold-msg: unknown command 'decod'. Did you mean 'decode'?\nRun 'varnhold-msg help' to list the "
         "commands.\n"},
        {{"--version", "ecnode"}, 2, "", "unknown command 'ecnode'. Did you mean 'encode'?"},
        {{"conv"}, 2, "", "Did you mean 'convert'?"},
        {{"frobnicate"},
         2,
         "",
         "varnhold-msg: unknown command 'frobnicate'.\nRun 'varnhold-msg help' to list the commands.\n"},
        {{"help"}, 0, "Subcommands:\n  types", ""},
        {{"help", "convert"}, 0, "Usage: varnhold-msg convert [OPTIONS] FROM TO [FILE]", ""},
        {{"help", "decod"}, 2, "", "unknown command 'decod'. Did you mean 'decode'?"},
        {{"decode", "boolean+binary", "/"},
         2,
         "",
         "varnhold-msg: '/' is a directory; FILE is a file, or '-' for standard input.\n"},
        {{"encode", "boolean+binary", "/tmp"}, 2, "", "'/tmp' is a directory"},
        {{"vectors", "--examples", "/tmp"}, 2, "", "'/tmp' is a directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(Trace(row.arguments));
        const RunResult result = Tool(row.arguments, Hex("01"));
        EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
        EXPECT_NE(result.out.find(row.out), std::string::npos) << result.out;
        if (row.exitCode != 0) {
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
        }
    }
    // help COMMAND prints what COMMAND --help prints.
    EXPECT_EQ(Tool({"help", "decode"}).out, Tool({"decode", "--help"}).out);
    EXPECT_EQ(Tool({"help"}).out, Tool({"--help"}).out);
}

// The forms that do not round trip are named in the help.
TEST(ToolErrorMessageTest, TheHelpNamesTheFormsThatDoNotRoundTrip) {
    const RunResult help = Tool({"--help"});
    EXPECT_NE(
        help.out.find("Forms that do not round trip: a binary authentication-request with an empty ticket"),
        std::string::npos)
        << help.out;
    // As it says: the binary payload decodes, its JSON form does not encode.
    const RunResult decoded = Tool({"decode", "authentication-request+binary"}, Hex("00000001 61 00000000"));
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "{\"username\":\"a\",\"ticket\":\"\"}\n");
    const RunResult encoded = Tool({"encode", "authentication-request+binary"}, decoded.out);
    EXPECT_EQ(encoded.exitCode, 1);
    EXPECT_NE(encoded.err.find("Invalid ticket: ticket is empty."), std::string::npos) << encoded.err;
}

}  // namespace
