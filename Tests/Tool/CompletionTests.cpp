// The bash completion of varnhold-msg, sourced into bash and asked for a few word positions, against the
// built tool: commands, options, option values, content types in short and full form, and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

const char* const Script = VARNHOLD_TEST_DATA_DIR "/../tools/varnhold-msg/varnhold-msg.bash-completion";

// The words that the completion offers for the last of `words` (the program comes first), one a line.
std::string Complete(const std::vector<std::string>& words) {
    std::string line =
        "source \"$1\" || exit 9; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
        "_varnhold_msg; printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::vector<std::string> arguments = {"/bin/bash", "-c", line, "bash", Script, Program};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const RunResult result = RunProgram(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
}

TEST(ToolCompletionTest, CompletesCommandsOptionsAndContentTypes) {
    if (access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "bash is not installed";
    }
    ScratchDirectory directory;
    WriteFile(directory.Path("payload.bin"), "x");
    const std::string prefix = "application/vnd.kolvenmark.varnhold.";
    struct Case {
        std::vector<std::string> words;
        std::string offered;
    };
    const Case cases[] = {
        {{"dec"}, "decode\n"},
        {{"co"}, "convert\n"},
        {{"--v"}, "--version\n"},
        {{"help", "ve"}, "vectors\n"},
        {{"decode", "boolean+"}, "boolean+binary\nboolean+json\n"},
        {{"encode", "multipart"}, "multipart+binary\nmultipart+json\n"},
        {{"decode", prefix + "time"}, prefix + "time+binary\n"},
        {{"decode", "-o", "x", "--pretty", "unsigned-integer-6"},
         "unsigned-integer-64+binary\nunsigned-integer-64+json\n"},
        {{"convert", "boolean+binary", "boolean+j"}, "boolean+json\n"},
        {{"convert", "--max-document-size", "1M", "error+binary", "error+j"}, "error+json\n"},
        {{"decode", "boolean+binary", directory.Path("pay")}, directory.Path("payload.bin") + "\n"},
        {{"decode", "boolean+binary", "--input-encoding", ""}, "raw\nhex\nbase64\n"},
        {{"convert", "--output-encoding", "b"}, "base64\n"},
        {{"decode", "boolean+binary", "--ex"}, "--expand\n"},
        {{"convert", "--pa"}, "--parts\n"},
        {{"encode", "--max-"}, "--max-document-size\n--max-input-size\n"},
        {{"vectors", "--examples", directory.Path("pay")}, directory.Path("payload.bin") + "\n"},
        {{"types", ""}, "\n"},
    };
    for (const Case& row : cases) {
        std::string trace;
        for (const std::string& word : row.words) {
            trace += word + " ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(Complete(row.words), row.offered);
    }
    // Without a word typed, the content types are offered in short form, every one that 'types' lists.
    const std::string shortForms = Complete({"decode", ""});
    const std::string types = Tool({"types"}).out;
    std::size_t listed = 0;
    for (std::size_t at = 0; (at = types.find(prefix, at)) != std::string::npos; at += prefix.size()) {
        ++listed;
        const std::string type = types.substr(at + prefix.size(), types.find('\t', at) - at - prefix.size());
        EXPECT_NE(shortForms.find(type + "\n"), std::string::npos) << type;
    }
    EXPECT_EQ(std::count(shortForms.begin(), shortForms.end(), '\n'), static_cast<long>(listed));
    EXPECT_EQ(shortForms.find(prefix), std::string::npos);
}

}  // namespace
