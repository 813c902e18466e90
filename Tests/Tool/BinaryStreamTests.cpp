// varnhold-msg streams raw binary+binary payloads: framed and unframed from files, pipes and redirected
// files, sizes around the channels' block sizes, and failures that leave no output file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Tool/ToolHelpers.h"

namespace {

using namespace ToolTest;

// Each byte takes the low eight bits of one mt19937 draw, and the same seed always gives the same
// sequence, so every run and every case sees the same bytes.
std::string RandomBytes(std::size_t size, unsigned int seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

// Builds the framing that the tool is expected to write and read: a four-byte big-endian length,
// then the payload. For a size of 8193 (0x00002001) the prefix is 00 00 20 01.
std::string Frame(const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    const char prefix[] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                           static_cast<char>(size >> 8), static_cast<char>(size)};
    return std::string(prefix, 4) + payload;
}

// Single quotes make the shell take a scratch path as one word, even with spaces in it.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// 8192 is the codec's copy block; 3 MiB spans many blocks of every channel on the way.
TEST(ToolBinaryStreamTest, RoundTripsFromFilesPipesAndRedirectedFiles) {
    ScratchDirectory directory;
    // Size 0 makes a framed message of just four zero bytes. 8192 fills exactly one copy block,
    // 8193 spills one byte into a second block, and 3 MiB + 5 ends on a partial block.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8192}, std::size_t{8193},
                                   std::size_t{3 * 1024 * 1024 + 5}}) {
        SCOPED_TRACE(size);
        // The seed is the size, so each size gets different bytes.
        const std::string payload = RandomBytes(size, static_cast<unsigned int>(size));
        const std::string framed = Frame(payload);
        // Both files are rewritten for each size in the same directory, so every round reads the
        // current payload.
        WriteFile(directory.Path("payload"), payload);
        WriteFile(directory.Path("framed"), framed);

        struct Direction {
            const char* command;
            std::string input;
            std::string file;
            std::string output;
        };
        // Each direction pairs the input with its expected output: encode turns the raw payload
        // into the framed form, and decode does the reverse.
        for (const Direction& direction : {Direction{"encode", payload, directory.Path("payload"), framed},
                                           Direction{"decode", framed, directory.Path("framed"), payload}}) {
            SCOPED_TRACE(direction.command);
            const std::string command = std::string(direction.command);
            // The input is given three ways: as a file argument, on a pipe to standard input, and
            // through a shell redirect that makes standard input a regular file.
            const RunResult fromFile = Tool({command, "binary+binary", direction.file});
            const RunResult fromPipe = Tool({command, "binary+binary"}, direction.input);
            const RunResult redirected =
                Shell(Quoted(Program) + " " + command + " binary+binary < " + Quoted(direction.file));
            for (const RunResult* result : {&fromFile, &fromPipe, &redirected}) {
                EXPECT_EQ(result->exitCode, 0) << result->err;
                EXPECT_EQ(result->err, "");
                // Compares with == rather than EXPECT_EQ so that a mismatch prints only a size,
                // not megabytes of binary.
                EXPECT_TRUE(result->out == direction.output) << result->out.size() << " bytes";
            }
        }
    }
}

TEST(ToolBinaryStreamTest, WritesTheOutputFileOnlyWhenComplete) {
    ScratchDirectory directory;
    const std::string payload = RandomBytes(100000, 7);
    // With -o the tool writes nothing to standard output; the file gets the framed payload.
    RunResult result = Tool({"encode", "binary+binary", "-o", directory.Path("out")}, payload);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(ReadFile(directory.Path("out")) == Frame(payload));

    result = Tool({"decode", "binary+binary", directory.Path("out"), "-o", directory.Path("back")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadFile(directory.Path("back")) == payload);
    // Only the two named files may remain, so no temporary file is left behind by either run.
    EXPECT_EQ(directory.List(), (std::vector<std::string>{"back", "out"}));
}

// A failed stream leaves neither a new file nor a temporary one, and an existing file as it was. The
// first row is a control that must succeed.
TEST(ToolBinaryStreamTest, FailureLeavesNoOutputFile) {
    // 20000 payload bytes, framed to 20004.
    const std::string framed = Frame(RandomBytes(20000, 3));
    struct Case {
        const char* name;
        const char* command;
        std::string input;
        int exitCode;
        std::vector<std::string> messages;
    };
    // The rows cut the last payload byte (so 19999 of 20000 bytes arrive), stop after three of the
    // four prefix bytes, or add two bytes after a complete message.
    const Case cases[] = {
        {"control", "decode", framed, 0, {}},
        {"payload cut short",
         "decode",
         framed.substr(0, framed.size() - 1),
         1,
         {"varnhold-msg: decode binary+binary failed:\n  IOException: Failed to decode binary message: the "
          "input "
          "ended after 19999 of 20000 payload bytes; the content holds the bytes that arrived. [error code "
          "-7003, source Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions]\n"}},
        {"size cut short", "decode", Hex("00 00 01"), 1, {"IOException: Unexpected end of input: "}},
        {"bytes left over",
         "decode",
         framed + "xy",
         1,
         {"MessageCodecException: Failed to decode payload: 2 bytes are left over after the message. [error "
          "code -7003, source tools/varnhold-msg/BinaryStreams]"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row runs once into an empty directory and once over an out file that already holds
        // "kept".
        for (const bool existing : {false, true}) {
            ScratchDirectory directory;
            if (existing) {
                WriteFile(directory.Path("out"), "kept");
            }
            const RunResult result =
                Tool({row.command, "binary+binary", "-o", directory.Path("out")}, row.input);
            EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
            EXPECT_EQ(result.out, "");
            for (const std::string& message : row.messages) {
                EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
            }
            // out must exist only if the run succeeded or the file was there before. After a
            // failure into an empty directory, nothing may remain.
            EXPECT_EQ(directory.List(), row.exitCode == 0 || existing ? std::vector<std::string>{"out"}
                                                                      : std::vector<std::string>{});
            if (row.exitCode != 0 && existing) {
                EXPECT_EQ(ReadFile(directory.Path("out")), "kept");
            }
        }
    }
}

// A file one byte larger than a payload can announce; sparse, so that it takes no room.
TEST(ToolBinaryStreamTest, RefusesInputLargerThanAPayloadCarries) {
    ScratchDirectory directory;
    const std::string big = directory.Path("big");
    {
        // The descriptor is scoped so that it is closed before the tool opens the file.
        const int descriptor = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(descriptor, 0);
        // 0x100000000 is 4294967296 bytes, one more than 4294967295, the largest value a four-byte
        // size prefix can hold. ftruncate only sets the length, so no blocks are written.
        ASSERT_EQ(ftruncate(descriptor, 0x100000000LL), 0);
        close(descriptor);
    }
    const std::string message =
        "varnhold-msg: encode binary+binary failed:\n  IOException: Failed to read input: the input is "
        "larger "
        "than 4294967295 bytes. [error code -7003, source tools/varnhold-msg/PayloadInput]\n";
    RunResult result = Tool({"encode", "binary+binary", big, "-o", directory.Path("out")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, message);
    // The redirect reaches the same limit through standard input and must fail with the identical
    // message.
    result = Shell(Quoted(Program) + " encode binary+binary < " + Quoted(big));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, message);
    // The refused run with -o must not leave an out file.
    EXPECT_EQ(directory.List(), std::vector<std::string>{"big"});
}

// With standard error on a terminal, a transfer that is still running after a second shows a progress line,
// which is cleared at the end.
TEST(ToolBinaryStreamTest, ShowsProgressOnATerminal) {
    // The master side stays with the test; the slave side becomes the child's standard error, so
    // the tool sees a terminal on descriptor 2.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int errorSide = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(errorSide, 0);
    int input[2];
    // Every descriptor is opened close-on-exec, so the child keeps only the three that are
    // duplicated onto 0, 1 and 2. A stray copy of the pipe's write end in the child would keep its
    // input from ever ending.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, nothing, 1);
    posix_spawn_file_actions_adddup2(&actions, errorSide, 2);
    const std::string command = "decode", type = "binary+binary";
    char* argv[] = {const_cast<char*>(Program.c_str()), const_cast<char*>(command.c_str()),
                    const_cast<char*>(type.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // The parent must close its slave descriptor as well. Otherwise reading the master never
    // fails, because the terminal still has an open side.
    close(errorSide);
    close(nothing);

    // 3 × 65536 = 196608 payload bytes. The progress line checked below shows this payload size,
    // not the 196612 framed bytes.
    const std::string framed = Frame(RandomBytes(3 * 65536, 11));
    const auto send = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to;) {
            const ssize_t count = write(input[1], framed.data() + at, to - at);
            ASSERT_GT(count, 0);
            at += static_cast<std::size_t>(count);
        }
    };
    send(0, 65536);
    // The 1.3 s pause keeps the transfer running past one second, which is when the progress line
    // appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    send(65536, 2 * 65536);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send(2 * 65536, framed.size());
    close(input[1]);

    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0) {
            break;  // EIO once the program has closed the terminal's other side
        }
        shown.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    // The terminal is drained before waiting, so the child cannot block on a full terminal while
    // the test waits on it.
    waitpid(pid, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("varnhold-msg: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" / 196608 bytes ("), std::string::npos) << shown;
    ASSERT_GE(shown.size(), 4u);
    // A carriage return followed by ESC [K (erase to end of line) clears the progress line as the
    // last output.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << shown;
}

}  // namespace
