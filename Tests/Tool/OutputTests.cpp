// What varnhold-msg writes, and where: JSON forms as lines of text, raw bytes never to a terminal unless
// asked for with -o -, and options that do not apply to the content type refused rather than ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// The tool run with its standard output on a terminal (a pseudo-terminal that the test reads), standard
// input from `input` and standard error into a pipe.
RunResult RunOnTerminal(std::vector<std::string> arguments, const std::string& input) {
    RunResult result;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    const int outputSide = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int in[2], err[2];
    if (outputSide < 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return result;
    }
    arguments.insert(arguments.begin(), Program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outputSide, 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(err[1]);
    EXPECT_EQ(spawned, 0);
    // The inputs and outputs here are small: a pipe and the terminal take them whole, so the program runs to
    // its end before anything is read. The terminal's other side stays open here until then: once the last
    // one closes, Linux may answer EIO to a read before everything written has been read.
    // A program that refuses before it reads closes its input: the write then fails with EPIPE (SIGPIPE is
    // ignored here so that it does not end the test program).
    std::signal(SIGPIPE, SIG_IGN);
    const ssize_t written = write(in[1], input.data(), input.size());
    EXPECT_TRUE(written == static_cast<ssize_t>(input.size()) || (written < 0 && errno == EPIPE));
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char buffer[4096];
    fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
    for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0;) {
        result.out.append(buffer, static_cast<std::size_t>(count));
    }
    for (ssize_t count; (count = read(err[0], buffer, sizeof buffer)) > 0;) {
        result.err.append(buffer, static_cast<std::size_t>(count));
    }
    close(outputSide);
    close(terminal);
    close(err[0]);
    return result;
}

TEST(ToolOutputTest, RawBytesGoToATerminalOnlyWhenAskedFor) {
    const std::string framed = Hex("00000003") + "abc";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string shown;    // on the terminal; empty for a refusal
        std::string message;  // the refusal
    };
    const Case cases[] = {
        {{"decode", "boolean+binary"}, Hex("01"), "{\"value\":true}\r\n", ""},
        {{"decode", "binary+binary"},
         framed,
         "",
         "varnhold-msg: refusing to write raw bytes to a terminal; use -o FILE or a pipe, or -o - to write "
         "them anyway.\n"},
        {{"decode", "binary+binary", "-o", "-"}, framed, "abc", ""},
        {{"decode", "binary+binary", "--input-encoding", "hex"}, "00000003 616263", "", "raw bytes"},
        {{"encode", "boolean+binary"},
         R"({"value":true})",
         "",
         "varnhold-msg: refusing to write raw bytes to a terminal; use -o FILE, a pipe or --output-encoding "
         "hex or base64, or -o - to write them anyway.\n"},
        {{"encode", "boolean+binary", "--output-encoding", "hex"}, R"({"value":true})", "01\r\n", ""},
        {{"encode", "boolean+json"}, R"({"value":true})", R"({"value":true})", ""},
        {{"encode", "binary+binary"}, "abc", "", "raw bytes"},
        {{"convert", "boolean+json", "boolean+binary"}, R"({"value":true})", "", "raw bytes"},
        {{"convert", "boolean+json", "boolean+binary", "-o", "-"}, R"({"value":true})", "\x01", ""},
        {{"convert", "binary+binary", "binary+binary"}, framed, "", "raw bytes"},
    };
    for (const Case& row : cases) {
        std::string trace;
        for (const std::string& argument : row.arguments) {
            trace += argument + " ";
        }
        SCOPED_TRACE(trace);
        const RunResult result = RunOnTerminal(row.arguments, row.input);
        EXPECT_EQ(result.exitCode, row.message.empty() ? 0 : 2) << result.err;
        EXPECT_EQ(result.out, row.shown);
        if (!row.message.empty()) {
            EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        }
    }
}

// An option that means nothing for the content type is a wrong use, not silently ignored.
TEST(ToolOutputTest, RefusesOptionsThatDoNotApply) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {{"decode", "binary+binary", "--pretty"},
         Hex("00000001 61"),
         "varnhold-msg: --pretty applies to JSON forms only: binary+binary decodes to raw bytes.\n"},
        {{"decode", "boolean+binary", "--expand"},
         Hex("01"),
         "varnhold-msg: --expand applies to multipart content types only.\n"},
        {{"convert", "boolean+binary", "boolean+json", "--parts"},
         Hex("01"),
         "varnhold-msg: --parts applies to multipart content types only.\n"},
        {{"decode", "boolean+binary", "--parts"}, Hex("01"), "--parts"},
        {{"encode", "boolean+binary", "--pretty"}, R"({"value":true})", "--pretty"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments.back());
        const RunResult result = Tool(row.arguments, row.input);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
}

// Compact JSON forms are lines of text, as jq -c writes them, and the next command reads them back.
TEST(ToolOutputTest, CompactJsonFormsEndWithALineBreakAndPipeOn) {
    RunResult result = Tool({"decode", "service-name-list+binary"}, Hex("00000001 00000001 78"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "[{\"service-name\":\"x\"}]\n");
    result = Tool({"encode", "service-name-list+binary"}, result.out);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == Hex("00000001 00000001 78"));

    const std::string tool = "'" + Program + "'";
    result = Shell(tool + " decode time+binary | " + tool + " encode time+binary | " + tool +
                       " decode time+binary --pretty",
                   Hex("FFFFFFFE"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\n  \"value\": -2\n}\n");
}

}  // namespace
