// varnhold-msg's limits for trusted input: --max-document-size (the library's JSON document size limit) and
// --max-input-size (the input held in memory), at the limit accepted and one byte past refused, with a
// refusal that names the limit and the option that raises it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// The JSON form of a string message, exactly `size` bytes long.
std::string FormOfSize(std::size_t size) {
    // The frame is the JSON of an empty string, 12 bytes, so size minus 12 letters fill it to
    // exactly size bytes; size must be at least 12, or the subtraction wraps around.
    const std::string frame = R"({"value":""})";
    return R"({"value":")" + std::string(size - frame.size(), 'a') + R"("})";
}

TEST(ToolLimitOptionTest, MaxDocumentSizeIsTheLargestJsonDocumentRead) {
    struct Case {
        std::string limit;
        std::size_t size;
        bool accepted;
    };
    // K, k and KiB each count 1024 bytes. Each accepted row sits exactly at its limit, and each
    // refused row is one byte past it, as with 1025 bytes under "1k".
    const Case cases[] = {
        {"100", 100, true},  {"100", 101, false},  {"1K", 1024, true},
        {"1k", 1025, false}, {"2KiB", 2048, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.limit + " " + std::to_string(row.size));
        const RunResult result =
            Tool({"encode", "string+binary", "--max-document-size", row.limit}, FormOfSize(row.size));
        EXPECT_EQ(result.exitCode, row.accepted ? 0 : 1) << result.err;
        if (!row.accepted) {
            EXPECT_EQ(result.out, "");
            // The refusal names the largest size still accepted, which is each refused row's size
            // minus one, for example 100 for 101 bytes under "100".
            const std::string limit = std::to_string(row.size - 1);
            EXPECT_NE(result.err.find(
                          "caused by JSONException: Failed to parse JSON: the document is larger than " +
                          limit + " bytes."),
                      std::string::npos)
                << result.err;
            // Besides the library's message, the tool adds its own line naming the option that
            // raises the limit.
            EXPECT_NE(
                result.err.find("varnhold-msg: --max-document-size raises the JSON document size limit for "
                                "trusted input.\n"),
                std::string::npos)
                << result.err;
        }
    }
    // The limit holds for every JSON read: a JSON payload to decode as well.
    RunResult result = Tool({"decode", "string+json", "--max-document-size", "100"}, FormOfSize(101));
    // Exit 1 shows the 101-byte document refused under a limit of 100 when it is read as a decoded
    // JSON payload, not only as input to encode.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("--max-document-size raises"), std::string::npos) << result.err;
    // At a limit of 101, the same 101-byte document passes through convert, since a document
    // exactly at the limit is accepted.
    result = Tool({"convert", "string+json", "string+binary", "--max-document-size", "101"}, FormOfSize(101));
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST(ToolLimitOptionTest, MaxInputSizeBoundsTheInputHeldInMemory) {
    ScratchDirectory directory;
    // The file holds 1024 bytes, so "1K" admits it exactly and "1023" refuses it by one byte.
    WriteFile(directory.Path("form"), FormOfSize(1024));
    const std::string refusal =
        "IOException: Failed to read input: the input is larger than 1023 bytes, the limit that "
        "--max-input-size raises. [error code -7003, source tools/varnhold-msg/Main]";
    // The limit must hold both for a named file and for the same bytes piped to standard input. In
    // the file case, standard input is left empty.
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "pipe");
        for (const std::string& limit : {std::string("1K"), std::string("1023")}) {
            std::vector<std::string> arguments = {"encode", "string+binary", "--max-input-size", limit};
            if (fromFile) {
                arguments.push_back(directory.Path("form"));
            }
            const RunResult result = Tool(arguments, fromFile ? "" : FormOfSize(1024));
            if (limit == "1K") {
                EXPECT_EQ(result.exitCode, 0) << result.err;
            } else {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_EQ(result.out, "");
                EXPECT_NE(result.err.find(refusal), std::string::npos) << result.err;
            }
        }
    }
}

// A regular file larger than the limit is refused from its size, before a byte of it is read: this one is
// sparse and far larger than memory, so reading it would not end in time.
TEST(ToolLimitOptionTest, ARegularFileIsRefusedBeforeItIsRead) {
    ScratchDirectory directory;
    const std::string huge = directory.Path("huge");
    const int descriptor = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);
    // The file is extended to 64 GiB with ftruncate alone, so no data is written and the file
    // stays sparse.
    ASSERT_EQ(ftruncate(descriptor, 64LL * 1024 * 1024 * 1024), 0);
    close(descriptor);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"encode", "string+binary", huge},
          std::vector<std::string>{"decode", "string+binary", huge, "--max-input-size", "1G"}}) {
        // Without --max-input-size, the message names a default of 268435456 bytes; with "1G" it
        // names 1073741824, that is 1024 cubed. The three-argument row is the one without the
        // option.
        const RunResult result = Tool(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("the input is larger than " +
                                  std::string(arguments.size() == 3 ? "268435456" : "1073741824") +
                                  " bytes, the limit that --max-input-size raises."),
                  std::string::npos)
            << result.err;
    }
    // Standard input redirected from the same file by the shell is refused under the default limit
    // too, so the check covers a regular file that arrives on standard input.
    const RunResult redirected = Shell("'" + Program + "' encode string+binary < '" + huge + "'");
    EXPECT_EQ(redirected.exitCode, 1);
    EXPECT_NE(redirected.err.find("the input is larger than 268435456 bytes"), std::string::npos)
        << redirected.err;
}

TEST(ToolLimitOptionTest, RefusesLimitsItCannotTake) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // "3G" is above the largest document size the library takes, 2147483648 bytes. Zero, text that
    // is not a size and a negative number are each refused.
    const Case cases[] = {
        {{"--max-document-size", "3G"},
         "varnhold-msg: --max-document-size: Invalid limits: the JSON document size is above 2147483648 "
         "bytes.\n"},
        {{"--max-document-size", "0"}, "--max-document-size and --max-input-size take at least 1 byte."},
        {{"--max-input-size", "0"}, "--max-document-size and --max-input-size take at least 1 byte."},
        {{"--max-input-size", "12 parsecs"}, "--max-input-size"},
        {{"--max-document-size", "-5"}, "--max-document-size"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.options[0] + " " + row.options[1]);
        std::vector<std::string> arguments = {"decode", "boolean+json"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        // The input is a valid boolean message, so only the option can cause the refusal.
        const RunResult result = Tool(arguments, R"({"value":true})");
        // Exit 2 marks a refused command line, apart from exit 1 for refused input, and nothing is
        // printed.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
}

}  // namespace
