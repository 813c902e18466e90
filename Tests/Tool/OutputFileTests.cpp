// varnhold-msg -o OUT: the file is whole or untouched. A write that fails (a file size limit, a full file
// system) or an interrupt leaves an existing OUT byte for byte as it was, no new OUT, and no temporary file
// beside it, whichever command writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// Well below every answer of the table below, so that each write of its answer fails halfway.
constexpr rlim_t FileSizeLimit = 4096;

// The payloads that the table's commands take, made by the tool itself from 20000 bytes of text.
struct Inputs {
    std::string json = R"({"value":")" + std::string(20000, 'a') + R"("})";
    std::string stringPayload;  // string+binary
    std::string raw = std::string(20000, 'b');
    std::string framed;     // binary+binary
    std::string multipart;  // multipart+json holding the string+binary payload

    Inputs() {
        const RunResult stringBinary = Tool({"encode", "string+binary"}, json);
        const RunResult base64 = Tool({"encode", "string+binary", "--output-encoding", "base64"}, json);
        const RunResult binary = Tool({"encode", "binary+binary"}, raw);
        EXPECT_EQ(stringBinary.exitCode + base64.exitCode + binary.exitCode, 0)
            << stringBinary.err << base64.err << binary.err;
        stringPayload = stringBinary.out;
        framed = binary.out;
        multipart = R"({"parts":[{"content-type":")" + Prefix + R"(string+binary","content":")" +
                    base64.out.substr(0, base64.out.size() - 1) + R"("}]})";
    }
};

// Every command that writes a file, the streamed raw payloads included. Each row runs first without a
// limit, as a control that must succeed and write what it prints on standard output, then with a limit
// that makes its write fail, with OUT absent and with OUT holding older content.
TEST(ToolStagedOutputTest, FailedWriteLeavesTheFileAsItWas) {
    const Inputs inputs;
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    const Case cases[] = {
        {{"decode", "string+binary"}, inputs.stringPayload},
        {{"decode", "string+binary", "--pretty"}, inputs.stringPayload},
        {{"decode", "multipart+json", "--expand"}, inputs.multipart},
        {{"encode", "string+binary"}, inputs.json},
        {{"encode", "string+binary", "--output-encoding", "hex"}, inputs.json},
        {{"decode", "binary+binary"}, inputs.framed},
        {{"encode", "binary+binary"}, inputs.raw},
    };
    ScratchDirectory inputDirectory;
    for (const Case& row : cases) {
        std::string trace;
        for (const std::string& argument : row.arguments) {
            trace += argument + " ";
        }
        SCOPED_TRACE(trace);
        // The input comes from a file: a raw payload from a pipe is first copied to $TMPDIR, which the limit
        // would stop before the output is reached.
        const std::string input = inputDirectory.Path("input");
        WriteFile(input, row.input);
        std::vector<std::string> arguments = row.arguments;
        arguments.push_back(input);

        const RunResult printed = Tool(arguments);
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        ASSERT_GT(printed.out.size(), 2 * FileSizeLimit);
        {
            ScratchDirectory directory;
            WriteFile(directory.Path("out"), "kept");
            std::vector<std::string> toFile = arguments;
            toFile.insert(toFile.end(), {"-o", directory.Path("out")});
            const RunResult written = Tool(toFile);
            EXPECT_EQ(written.exitCode, 0) << written.err;
            EXPECT_TRUE(ReadFile(directory.Path("out")) == printed.out);
            EXPECT_EQ(directory.List(), std::vector<std::string>{"out"});
        }

        for (const bool existing : {false, true}) {
            SCOPED_TRACE(existing ? "OUT exists" : "no OUT");
            ScratchDirectory directory;
            if (existing) {
                WriteFile(directory.Path("out"), "kept");
            }
            std::vector<std::string> toFile = arguments;
            toFile.insert(toFile.end(), {"-o", directory.Path("out")});
            const RunResult result = Tool(toFile, "", FileSizeLimit);
            EXPECT_EQ(result.exitCode, 1) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find(" failed:\n  IOException: Failed to write file"), std::string::npos)
                << result.err;
            EXPECT_EQ(directory.List(),
                      existing ? std::vector<std::string>{"out"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(ReadFile(directory.Path("out")), "kept");
            }
        }
    }
}

// OUT as a symbolic link: the answer replaces the file that the link points to, created if the link
// dangles, as a direct write through the link would; the link stays a link.
TEST(ToolStagedOutputTest, WritesThroughSymbolicLinks) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        ScratchDirectory directory;
        ASSERT_EQ(mkdir(directory.Path("sub").c_str(), 0700), 0);
        if (!dangling) {
            WriteFile(directory.Path("target"), "old");
        }
        ASSERT_EQ(symlink("../target", directory.Path("sub/link").c_str()), 0);
        const RunResult result =
            Tool({"decode", "boolean+binary", "-o", directory.Path("sub/link")}, Hex("01"));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFile(directory.Path("target")), "{\"value\":true}\n");
        struct stat status;
        ASSERT_EQ(lstat(directory.Path("sub/link").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        EXPECT_EQ(directory.List(), (std::vector<std::string>{"sub", "target"}));
    }
}

// A real file system that runs full: a 64 KiB tmpfs, mounted in a mount namespace of its own (unshare -rm,
// which needs no root where user namespaces are allowed), so that nothing outlives the test.
TEST(ToolStagedOutputTest, FullFileSystemLeavesTheFileAsItWas) {
    ScratchDirectory directory;
    const RunResult payload =
        Tool({"encode", "string+binary"}, R"({"value":")" + std::string(100000, 'a') + R"("})");
    ASSERT_EQ(payload.exitCode, 0) << payload.err;
    WriteFile(directory.Path("big.bin"), payload.out);
    ASSERT_EQ(mkdir(directory.Path("small").c_str(), 0700), 0);

    // Standard output tells what happened inside the namespace; the tool's complaint goes to standard error.
    const std::string script =
        "mount -t tmpfs -o size=64k varnhold-msg-test \"$1\" || exit 77\n"
        "printf kept > \"$1/out.json\"\n"
        "\"$2\" decode string+binary \"$3\" -o \"$1/out.json\"\n"
        "echo \"exit $?\"\n"
        "ls -A \"$1\"\n"
        "cat \"$1/out.json\"\n";
    const RunResult result =
        RunProgram({"/bin/sh", "-c",
                    "command -v unshare >/dev/null || { echo unshare is not installed >&2; exit 77; }\n"
                    "exec unshare -rm /bin/sh -c \"$@\"",
                    "sh", script, "sh", directory.Path("small"), Program, directory.Path("big.bin")});
    if (result.out.empty()) {
        GTEST_SKIP() << "cannot mount a small tmpfs in a mount namespace of its own (unshare -rm): "
                     << result.err;
    }
    EXPECT_EQ(result.out, "exit 1\nout.json\nkept");
    EXPECT_NE(
        result.err.find("varnhold-msg: decode string+binary failed:\n  IOException: Failed to write file"),
        std::string::npos)
        << result.err;
}

// An interrupt while the answer is being written removes the temporary file and leaves OUT as it was. The
// raw stream holds its temporary file while it waits for input, so the signal can be sent at that moment;
// every command stages its file through the same code.
TEST(ToolStagedOutputTest, InterruptLeavesTheFileAsItWas) {
    const RunResult framed = Tool({"encode", "binary+binary"}, std::string(100000, 'c'));
    ASSERT_EQ(framed.exitCode, 0) << framed.err;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", OUT exists" : ", no OUT"));
            ScratchDirectory directory;
            if (existing) {
                WriteFile(directory.Path("out"), "kept");
            }
            // Counted before the tool starts: it may open its temporary file before it reads anything.
            const std::size_t before = directory.List().size();
            int input[2];
            ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
            const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
            const std::vector<std::string> arguments = {Program, "decode", "binary+binary", "-o",
                                                        directory.Path("out")};
            std::vector<char*> argv;
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            // The signals take their default action in the tool even when this program runs with them
            // ignored (in the background of a shell, say), which the tool would respect.
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
            posix_spawn_file_actions_adddup2(&actions, nothing, 1);
            posix_spawn_file_actions_adddup2(&actions, nothing, 2);
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, signal);
            posix_spawnattr_setsigdefault(&attributes, &defaults);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
            pid_t pid = 0;
            const int spawned =
                posix_spawn(&pid, Program.c_str(), &actions, &attributes, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
            close(input[0]);
            close(nothing);
            ASSERT_EQ(spawned, 0);

            // Part of the payload, so that the tool is halfway through it, waiting for the rest.
            EXPECT_EQ(write(input[1], framed.out.data(), 1000), 1000);
            for (int wait = 0; wait < 1000 && directory.List().size() == before; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(directory.List().size(), before + 1) << "no temporary file appeared";
            kill(pid, signal);
            close(input[1]);
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(directory.List(),
                      existing ? std::vector<std::string>{"out"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(ReadFile(directory.Path("out")), "kept");
            }
        }
    }
}

}  // namespace
