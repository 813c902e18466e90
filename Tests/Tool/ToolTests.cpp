// End-to-end tests of varnhold-msg: each test runs the built program with arguments and standard input and
// looks at its standard output, standard error and exit code, as a user or a script would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tool/ToolHelpers.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Version.h"

namespace {

using ToolTest::Hex;
using ToolTest::Prefix;
using ToolTest::Program;
using ToolTest::ReadFile;
using ToolTest::RunProgram;
using ToolTest::RunResult;
using ToolTest::Tool;

// Joined to each class name from the catalogue macros below, so that the names match the ones the
// tool prints after the tab in its `types` listing.
const std::string Namespace = "Varnhold::Server::Communication::Messages::";
namespace Messages = Varnhold::Server::Communication::Messages;

// The catalogue as MessageCatalogue.def lists it: the C++ class of every pair, as the tool names it, and
// the content type that the library's catalogue holds for the pair (in the same order).
struct CataloguePair {
    // Filled in by position from the library's catalogue; it stays empty when the library holds
    // fewer entries than the .def lists.
    std::string contentType;
    // Built from the macro arguments only, never from the library.
    std::string className;
};

// Expands each .def macro into one row with an empty content type, then copies the content types
// from the library's entries by index. The pairing is right only if both lists keep the same
// order. For an entity line with Template T and Entity E, the class name becomes
// "…Messages::T<Communication::E, …Messages::Message>".
std::vector<CataloguePair> ListedPairs() {
    std::vector<CataloguePair> pairs = {
#define VARNHOLD_MESSAGE(Format, Class, TypeName, Shape) {"", Namespace + #Class},
#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, Shape) \
    {"", Namespace + #Template "<Communication::" #Entity ", " + Namespace + "Message>"},
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
#undef VARNHOLD_MESSAGE
#undef VARNHOLD_ENTITY_MESSAGE
    };
    // The loop stops at the shorter of the two lists, so a count mismatch never reads past either
    // one; the size assertions in the test report it instead.
    const auto entries = Messages::MessageCatalogue::GetEntries();
    for (std::size_t i = 0; i < pairs.size() && i < entries.size(); ++i) {
        pairs[i].contentType = entries[i]->GetContentType().ToStdString();
    }
    return pairs;
}

// Made on first use, not at load: in a static build the library's own registrations may run after this
// file's static initialisers.
const std::vector<CataloguePair>& Catalogue() {
    // A function-local static is built once, on the first call, after every static initialiser of
    // the library has had the chance to register its entries.
    static const std::vector<CataloguePair> pairs = ListedPairs();
    return pairs;
}

// The lines of the list in the .def text, whatever macro they use: a macro that the expansion above (or
// the tool's) does not know would leave its classes out silently.
std::size_t CountCatalogueLines() {
    // ReadFile answers an empty string for a file it cannot open, so a wrong path gives a count of
    // 0 and fails the size assertion rather than crashing.
    std::istringstream text(
        ReadFile(VARNHOLD_TEST_DATA_DIR
                 "/../Source/varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"));
    // regex_match must match the whole line. It counts lines whose first non-blank text is a
    // VARNHOLD_ macro call; lines that start with '#' or '//' are not counted.
    const std::regex entry("^\\s*VARNHOLD_[A-Z_]+\\(.*");
    std::size_t count = 0;
    for (std::string line; std::getline(text, line);) {
        count += std::regex_match(line, entry) ? 1 : 0;
    }
    return count;
}

// getline drops each '\n', so "a\tb\n" gives the single line "a\tb". A last line without a line
// break still counts, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Three counts must agree: rows expanded from the macros, macro lines in the .def text, and
// library entries. Then each output line i must be exactly contentType, a tab and className.
TEST(ToolTypesTest, ListsEveryCataloguePairWithItsClass) {
    ASSERT_FALSE(Catalogue().empty());
    // A macro that the expansion does not know leaves its rows out, so this count comes out larger
    // than Catalogue().size().
    ASSERT_EQ(Catalogue().size(), CountCatalogueLines());
    ASSERT_EQ(Catalogue().size(), Messages::MessageCatalogue::GetEntries().size());
    const RunResult result = Tool({"types"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), Catalogue().size()) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], Catalogue()[i].contentType + "\t" + Catalogue()[i].className);
    }
    // Pins the first row by value: if both sides shared one wrong order, only a fixed expectation
    // would catch it.
    EXPECT_EQ(lines[0],
              "application/vnd.kolvenmark.varnhold.boolean+binary\t"
              "Varnhold::Server::Communication::Messages::BooleanMessage");
}

// One message of each class with its exact payload in binary and its JSON form; the JSON form is also the
// class's JSON payload where the class has a JSON format.
struct ClassCase {
    // The short name; the tests append "+binary" or "+json" to it.
    const char* typeName;
    // Hex digits, with spaces for readability, as Hex reads them. Counts are 4-byte big-endian:
    // "00000003 68 C3A9" is a length of 3, then 'h' and a two-byte UTF-8 character.
    const char* binary;
    // The compact JSON form, with members in the codec's own order.
    const char* json;
    // When false, the "+json" content type is refused as wrong use with exit code 2; only time is
    // like that here.
    bool hasJsonFormat;
};

// The ticket bytes 00 FF 10 appear in JSON as their Base64 "AP8Q". Eight FF bytes are
// 18446744073709551615, the largest 64-bit value. Time reads FFFFFFFF as the signed value -1.
const ClassCase ClassCases[] = {
    {"boolean", "01", R"({"value":true})", true},
    {"boolean-list", "00000003 01 00 01", R"({"value":[true,false,true]})", true},
    {"unsigned-integer-32", "00000001", R"({"value":1})", true},
    {"unsigned-integer-64", "FFFFFFFF FFFFFFFF", R"({"value":18446744073709551615})", true},
    {"string", "00000003 68 C3A9", "{\"value\":\"h\xC3\xA9\"}", true},
    {"time", "FFFFFFFF", R"({"value":-1})", false},
    {"error", "00000005 00000000", R"({"error-message":"","error-code":5})", true},
    {"authentication-request", "00000005 616c696365 00000003 00ff10",
     R"({"username":"alice","ticket":"AP8Q"})", true},
    {"authentication-result", "00000007 757365722d3137", R"({"user-id":"user-17"})", true},
    {"service-name", "00000003 616263", R"({"service-name":"abc"})", true},
    {"service-name-list", "00000002 00000003 616263 00000001 78",
     R"([{"service-name":"abc"},{"service-name":"x"}])", true},
    {"multipart", "00000000", R"({"parts":[]})", true},
};

// Decoding appends a line break to the JSON form, but encoding writes the payload bytes with
// nothing added. Each row is checked in both directions for both formats.
TEST(ToolCodecTest, DecodesAndEncodesEachClassExactly) {
    for (const ClassCase& row : ClassCases) {
        SCOPED_TRACE(row.typeName);
        const std::string binary = std::string(row.typeName) + "+binary";
        // The JSON form is a line of text, ended by a line break; a payload is written exactly.
        RunResult result = Tool({"decode", binary}, Hex(row.binary));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, std::string(row.json) + "\n");
        result = Tool({"encode", binary}, row.json);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, Hex(row.binary));

        const std::string json = std::string(row.typeName) + "+json";
        result = Tool({"decode", json}, row.json);
        // Without a JSON format the command is wrong use, so it fails with exit code 2 and writes
        // nothing.
        EXPECT_EQ(result.exitCode, row.hasJsonFormat ? 0 : 2) << result.err;
        EXPECT_EQ(result.out, row.hasJsonFormat ? std::string(row.json) + "\n" : "");
        result = Tool({"encode", json}, row.json);
        EXPECT_EQ(result.exitCode, row.hasJsonFormat ? 0 : 2) << result.err;
        // Encoding to "+json" writes the JSON payload exactly, with no line break, unlike the JSON
        // form that decode prints.
        EXPECT_EQ(result.out, row.hasJsonFormat ? row.json : "");
    }
}

// Both ends of the signed 32-bit range, INT32_MIN from 80000000 and INT32_MAX from 7FFFFFFF, plus
// zero, in each direction.
TEST(ToolCodecTest, TimeCoversTheWholeSignedRange) {
    struct Case {
        const char* binary;
        const char* json;
    };
    for (const Case& row :
         {Case{"80000000", R"({"value":-2147483648})"}, Case{"7FFFFFFF", R"({"value":2147483647})"},
          Case{"00000000", R"({"value":0})"}}) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(Tool({"decode", "time+binary"}, Hex(row.binary)).out, std::string(row.json) + "\n");
        EXPECT_EQ(Tool({"encode", "time+binary"}, row.json).out, Hex(row.binary));
    }
}

// The bytes include 00, 0A (a line break) and 7B ('{'), so any text handling would change them.
// Decode drops the 4-byte length and appends nothing; encode puts the length back.
TEST(ToolCodecTest, BinaryMessageIsShownAsItsBytes) {
    const std::string bytes = Hex("00 FF 0A 7B");
    const std::string payload = Hex("00000004") + bytes;
    RunResult result = Tool({"decode", "binary+binary"}, payload);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, bytes);
    result = Tool({"encode", "binary+binary"}, bytes);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, payload);
    result = Tool({"encode", "binary+binary"}, "");
    // Empty input is a valid empty message: its length is 0, written as four zero bytes.
    EXPECT_EQ(result.out, Hex("00000000"));
}

// Covers the short form, the full form, mixed case with a parameter, and blanks around the name
// before a parameter.
TEST(ToolCodecTest, ContentTypeIsFoundInFullOrShortFormIgnoringCaseAndParameters) {
    for (const char* contentType :
         {"boolean+binary", "application/vnd.kolvenmark.varnhold.boolean+binary",
          "Application/VND.Kolvenmark.Varnhold.BOOLEAN+Binary; charset=utf-8", " boolean+binary ;x=y"}) {
        SCOPED_TRACE(contentType);
        const RunResult result = Tool({"decode", contentType}, Hex("01"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "{\"value\":true}\n");
    }
}

// The blanks and line breaks in the input are dropped, and the members come out in the codec's
// order, error-message first, not in the order they were read.
TEST(ToolCodecTest, JsonInputIsWrittenBackInTheCodecsCompactForm) {
    const RunResult result =
        Tool({"encode", "error+json"}, "{ \"error-code\" : 5,\n \"error-message\" : \"x\" }\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, R"({"error-message":"x","error-code":5})");
}

// Each nesting level adds two spaces, each array element gets its own line, and the output always
// ends with a line break.
TEST(ToolCodecTest, PrettyIndentsByTwoAndEndsWithALineBreak) {
    RunResult result = Tool({"decode", "--pretty", "error+binary"}, Hex("00000005 00000000"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\n  \"error-message\": \"\",\n  \"error-code\": 5\n}\n");
    result = Tool({"decode", "boolean-list+binary", "--pretty"}, Hex("00000002 01 00"));
    EXPECT_EQ(result.out, "{\n  \"value\": [\n    true,\n    false\n  ]\n}\n");
    result = Tool({"decode", "time+binary", "--pretty"}, Hex("FFFFFFFF"));
    EXPECT_EQ(result.out, "{\n  \"value\": -1\n}\n");
}

// The program path is put in single quotes for /bin/sh. The first pipeline must give back the same
// bytes; the second also goes through the class's JSON payload and prints it pretty.
TEST(ToolCodecTest, PipesTranscodeAndRoundTripThroughTheJsonForm) {
    const std::string payload = Hex("00000005 616c696365 00000003 00ff10");
    const std::string shell = "'" + Program + "'";
    RunResult result = RunProgram({"/bin/sh", "-c",
                                   shell + " decode authentication-request+binary | " + shell +
                                       " encode authentication-request+binary"},
                                  payload);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, payload);
    result = RunProgram({"/bin/sh", "-c",
                         shell + " decode authentication-request+binary | " + shell +
                             " encode authentication-request+json | " + shell +
                             " decode authentication-request+json --pretty"},
                        payload);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\n  \"username\": \"alice\",\n  \"ticket\": \"AP8Q\"\n}\n");
}

// Hex may carry a 0x or 0X prefix and blanks anywhere, in either case: " 0x00 00\n0 0\t01\n"
// leaves the digits 00000001, which is 1. 0xABCDEF09 is 2882400009, and "q83vAQ==" is the bytes AB
// CD EF 01, which is 2882400001.
TEST(ToolCodecTest, ReadsHexAndBase64Payloads) {
    struct Case {
        const char* encoding;
        const char* input;
        const char* json;
    };
    const Case cases[] = {
        {"hex", "00000001", R"({"value":1})"},
        {"hex", " 0x00 00\n0 0\t01\n", R"({"value":1})"},
        {"hex", "0XaBcDeF09", R"({"value":2882400009})"},
        {"base64", "AAAAAQ==", R"({"value":1})"},
        {"base64", "\n q83vAQ==\r\n", R"({"value":2882400001})"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.encoding) + " " + row.input);
        const RunResult result =
            Tool({"decode", "unsigned-integer-32+binary", "--input-encoding", row.encoding}, row.input);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, std::string(row.json) + "\n");
    }
}

// Hex is written in lower case with no spaces, Base64 with its padding, and each ends with a line
// break. Feeding the Base64 back in shows that this trailing line break is accepted.
TEST(ToolCodecTest, WritesHexAndBase64Payloads) {
    const std::string request = R"({"username":"alice","ticket":"AP8Q"})";
    RunResult result = Tool({"encode", "authentication-request+binary", "--output-encoding", "hex"}, request);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "00000005616c6963650000000300ff10\n");
    result = Tool({"encode", "authentication-request+binary", "--output-encoding", "base64"}, request);
    EXPECT_EQ(result.out, "AAAABWFsaWNlAAAAAwD/EA==\n");
    result = Tool({"decode", "authentication-request+binary", "--input-encoding", "base64"}, result.out);
    EXPECT_EQ(result.out, request + "\n");
}

// Every failure answers its exit code, says what went wrong on standard error and writes nothing to
// standard output. The first row is a control that must succeed.
TEST(ToolFailureTest, EachFailureHasItsExitCodeAndMessageAndNoOutput) {
    // Every string in messages must appear somewhere on standard error; an empty list checks only
    // the exit code and the streams.
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::vector<std::string> messages;
    };
    // Exit code 1 is for payloads or JSON that cannot be converted, 2 for wrong use. Read as
    // unsigned-integer-32+binary, the 11 bytes of {"value":1} leave 7 bytes after the first 4.
    const Case cases[] = {
        {{"decode", "boolean+binary"}, Hex("01"), 0, {}},
        // Payloads that cannot be decoded.
        {{"decode", "unsigned-integer-32+binary"}, Hex("0000"), 1, {"IOException", "[error code -7003"}},
        {{"decode", "boolean+binary"},
         Hex("01 00"),
         1,
         {"MessageCodecException: Failed to decode payload: 1 byte is left over after the message.",
          "[error code -7003, source tools/varnhold-msg/Commands]"}},
        {{"decode", "unsigned-integer-32+binary"},
         R"({"value":1})",
         1,
         {"Failed to decode payload: 7 bytes are left over after the message."}},
        {{"decode", "authentication-request+binary"},
         R"({"username":"alice","ticket":"AP8Q"})",
         1,
         {"decode authentication-request+binary failed:"}},
        {{"decode", "boolean+json"},
         Hex("01"),
         1,
         {"MessageCodecException: Failed to decode boolean message. [error code -7003, source "
          "Server/Communication/Messages/Extensions/JsonBooleanMessageExtensions]",
          "\n  caused by JSONException: Failed to parse JSON: "}},
        {{"decode", "unsigned-integer-32+binary", "--input-encoding", "hex"},
         "000",
         1,
         {"IllegalArgumentException: Invalid hex input: the number of digits is odd (3). [error code -50"}},
        {{"decode", "unsigned-integer-32+binary", "--input-encoding", "hex"},
         "0000000g",
         1,
         {"Invalid hex input: 'g' at offset 7 is not a hex digit."}},
        {{"decode", "unsigned-integer-32+binary", "--input-encoding", "base64"},
         "AAAA AQ==",
         1,
         {"Invalid Base64 input: "}},
        // JSON forms that cannot be encoded.
        {{"encode", "time+binary"},
         R"({"value":2147483648})",
         1,
         {"MessageCodecException: Failed to decode time message.",
          "caused by JSONException: Member 'value' is out of range for a time."}},
        {{"encode", "time+binary"},
         R"({"value":1.5})",
         1,
         {"caused by JSONException: Member 'value' is not an integer."}},
        {{"encode", "time+binary"}, R"({"time":1})", 1, {"Mandatory member 'value' is missing."}},
        {{"encode", "boolean+binary"}, R"({"value":1})", 1, {"Failed to decode boolean message."}},
        {{"encode", "authentication-request+binary"},
         R"({"username":"alice","ticket":"AP8"})",
         1,
         {"Failed to decode authentication request message.",
          "caused by IllegalArgumentException: Invalid ticket: "}},
        // Wrong use.
        {{"decode", "booleen+binary"},
         Hex("01"),
         2,
         {"unknown content type 'booleen+binary'. Did you mean:\n  boolean+binary\n", "varnhold-msg types"}},
        {{"encode", "authentication"},
         "{}",
         2,
         {"  authentication-request+binary\n", "  authentication-request+json\n",
          "  authentication-result+binary\n", "  authentication-result+json\n"}},
        {{"decode", "application/json"}, "{}", 2, {"unknown content type 'application/json'."}},
        {{"decode", "boolean+binary", "/nonexistent/payload.bin"},
         "",
         2,
         {"cannot open '/nonexistent/payload.bin'"}},
        {{"decode", "boolean+binary", "--input-encoding", "octal"}, Hex("01"), 2, {"--input-encoding"}},
        {{"decode"}, "", 2, {"CONTENT-TYPE"}},
        {{}, "", 2, {}},
        {{"decode", "boolean+binary", "--bogus"}, Hex("01"), 2, {"--bogus"}},
        {{"types", "extra"}, "", 2, {"extra"}},
        {{"decode", "boolean+binary", "-o", "/nonexistent/out.bin"},
         Hex("01"),
         2,
         {"cannot create '/nonexistent/out.bin'"}},
    };
    // The trace lists the row's arguments, so a failure names the command line that caused it.
    for (const Case& row : cases) {
        std::string trace;
        for (const std::string& argument : row.arguments) {
            trace += argument + " ";
        }
        SCOPED_TRACE(trace);
        const RunResult result = Tool(row.arguments, row.input);
        EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
        // Only failing rows must write nothing to standard output and something to standard error;
        // the control row only has to exit with 0.
        if (row.exitCode != 0) {
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err, "");
        }
        for (const std::string& message : row.messages) {
            EXPECT_NE(result.err.find(message), std::string::npos) << "expected: " << message << "\n"
                                                                   << result.err;
        }
    }
}

// With no content type close to the name, the whole message is compared, so a "Did you mean" list
// here would fail.
TEST(ToolFailureTest, UnknownContentTypeSuggestsNothingFarAway) {
    const RunResult result = Tool({"decode", "zzzzzzzz"}, Hex("01"));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "varnhold-msg: unknown content type 'zzzzzzzz'.\nRun 'varnhold-msg types' to list every "
              "content type.\n");
}

// Help is printed to standard output and exits with 0, not as a wrong use.
TEST(ToolFailureTest, HelpExitsWithZero) {
    const RunResult result = Tool({"decode", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("--input-encoding"), std::string::npos) << result.out;
}

// The version comes from the header macro, so the tool and the headers must report the same
// version.
TEST(ToolVersionTest, PrintsTheVersionOfTheLoadedLibrary) {
    const RunResult result = Tool({"--version"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("varnhold-msg ") + VARNHOLD_MESSAGES_VERSION_STRING + "\n");
}

// The loaded library's numbers must match the header macros it was built against, and its text
// must be exactly Major.Minor.Patch.
TEST(LibraryVersionTest, HeadersAndLoadedLibraryAgree) {
    namespace Messages = Varnhold::Server::Communication::Messages;
    const Messages::LibraryVersion loaded = Messages::GetLibraryVersion();
    EXPECT_EQ(loaded.Major, VARNHOLD_MESSAGES_VERSION_MAJOR);
    EXPECT_EQ(loaded.Minor, VARNHOLD_MESSAGES_VERSION_MINOR);
    EXPECT_EQ(loaded.Patch, VARNHOLD_MESSAGES_VERSION_PATCH);
    EXPECT_EQ(std::string(loaded.Text), std::to_string(loaded.Major) + "." + std::to_string(loaded.Minor) +
                                            "." + std::to_string(loaded.Patch));
    EXPECT_TRUE(Messages::IsLibraryCompatible());
}

// Output files in a directory of their own, removed after each test.
class ToolOutputFileTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before its body runs when no directory can be made.
    void SetUp() override {
        char pattern[] = "/tmp/varnhold-msg-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    // Removes only the two file names that these tests use, then the directory; rmdir removes a
    // directory only once it is empty.
    void TearDown() override {
        for (const char* name : {"out.bin", "input.json"}) {
            std::remove(Path(name).c_str());
        }
        rmdir(directory_.c_str());
    }
    std::string Path(const char* name) const { return directory_ + "/" + name; }
    // Existence is tested with stat, so a file of size zero still counts as created.
    static bool Exists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    std::string directory_;
};

// With both an input file and -o, nothing goes to standard output; the file must hold the four
// big-endian bytes of 7.
TEST_F(ToolOutputFileTest, WritesTheOutputFileFromAnInputFile) {
    std::ofstream(Path("input.json")) << R"({"value":7})";
    const RunResult result =
        Tool({"encode", "unsigned-integer-32+binary", Path("input.json"), "-o", Path("out.bin")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(Path("out.bin")), Hex("00000007"));
}

// 02 is not a valid boolean byte, so decoding fails with exit code 1, and out.bin must not even be
// created.
TEST_F(ToolOutputFileTest, FailureNeitherCreatesNorTruncatesTheOutputFile) {
    RunResult result = Tool({"decode", "boolean+binary", "-o", Path("out.bin")}, Hex("02"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(Exists(Path("out.bin")));

    // An existing file must keep its contents both when encoding fails with 1 (the JSON "{" is cut
    // short) and when an unknown content type is refused with 2.
    std::ofstream(Path("out.bin")) << "kept";
    result = Tool({"encode", "boolean+binary", "-o", Path("out.bin")}, "{");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFile(Path("out.bin")), "kept");
    result = Tool({"encode", "nothing+binary", "-o", Path("out.bin")}, R"({"value":true})");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(ReadFile(Path("out.bin")), "kept");
}

// The sample payload file from the examples directory must decode to the same request as the
// ClassCases row for authentication-request.
TEST(ToolSampleTest, AuthenticationRequestSampleDecodes) {
    const RunResult result = Tool(
        {"decode", "authentication-request+binary", VARNHOLD_EXAMPLES_DIR "/authentication-request.bin"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"username\":\"alice\",\"ticket\":\"AP8Q\"}\n");
}

}  // namespace
