/*
 * Exercises the QX binary channels: memory and file input, and memory and file output. Each read
 * test runs over every channel built by InputCases from the same bytes, and reads through both
 * ReadExact and Read with ReadAll, which must agree byte for byte. The input checks cover the
 * end-of-input exception, its message and its code. The output checks cover storage growth, Clear
 * and reserved capacity, round trips through files and pipes, closing, flushing in the destructor,
 * and how open and write failures are reported. FileChannelTest gives each file test its own
 * temporary directory and removes it afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShortReadChannel.h"
#include "TestSupport.h"
#include "varnhold-messages/QX/FileIBinaryChannel.h"
#include "varnhold-messages/QX/FileOBinaryChannel.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

namespace {

using QX::IBinaryChannel;
using QXTest::InputCase;
using QXTest::InputCases;
using QXTest::Pattern;
using QXTest::ShortReadChannel;
using QXTest::Throws;

// Builds the message IOException carries when input ends early; for example, EndOfInput(8, 5)
// gives "Unexpected end of input: 8 bytes expected, 5 received."
std::string EndOfInput(unsigned int expected, unsigned int received) {
    return "Unexpected end of input: " + std::to_string(expected) + " bytes expected, " +
           std::to_string(received) + " received.";
}

TEST(BinaryChannelTest, ExactReadsAreExactWhateverTheBlockSize) {
    const std::string bytes = Pattern(6000);
    // The pieces include zero-length reads and sizes just below, at and above 1024. They add up to
    // exactly 6000 (0+1+4+9+100+1023+1024+1025+0+3+2000+7+804), so the last piece drains the input
    // and nothing is left over.
    const unsigned int pieces[] = {0, 1, 4, 9, 100, 1023, 1024, 1025, 0, 3, 2000, 7, 804};
    for (const InputCase& row : InputCases()) {
        // The false branch uses Read with the ReadAll flag and the true branch uses ReadExact;
        // both paths must give the same bytes.
        for (bool inlinePath : {false, true}) {
            SCOPED_TRACE(row.name + (inlinePath ? ", ReadExact" : ", Read(ReadAll)"));
            const std::unique_ptr<IBinaryChannel> input = row.open(bytes);
            std::string received;
            for (unsigned int piece : pieces) {
                std::string buffer(piece, '\0');
                if (inlinePath) {
                    input->ReadExact(buffer.data(), piece);
                } else {
                    input->Read(buffer.data(), piece, IBinaryChannel::ReadAll);
                }
                received += buffer;
            }
            ASSERT_EQ(received.size(), bytes.size());
            EXPECT_TRUE(received == bytes);
            char spare;
            // After the input is drained, Read with flags 0 reports the end as a count of 0 rather
            // than throwing.
            EXPECT_EQ(input->Read(&spare, 1, 0), 0u);
        }
    }
}

TEST(BinaryChannelTest, InputEndingEarlyRaises) {
    for (const InputCase& row : InputCases()) {
        for (bool inlinePath : {false, true}) {
            SCOPED_TRACE(row.name + (inlinePath ? ", ReadExact" : ", Read(ReadAll)"));
            const std::string bytes = "abcdefg";
            const std::unique_ptr<IBinaryChannel> input = row.open(bytes);
            char head[2];
            // Two of the seven bytes are consumed first, so five remain when eight are asked for;
            // this gives EndOfInput(8, 5).
            input->ReadExact(head, 2);
            char buffer[8] = {};
            EXPECT_TRUE(Throws<QX::IOException>(
                [&] {
                    if (inlinePath) {
                        input->ReadExact(buffer, 8);
                    } else {
                        input->Read(buffer, 8, IBinaryChannel::ReadAll);
                    }
                },
                EndOfInput(8, 5), -7003));
            // The five bytes that were available are copied into the buffer before the exception
            // is thrown.
            EXPECT_EQ(std::string(buffer, 5), "cdefg");
            // Once the input is drained, Read returns 0, while ReadExact throws even for a single
            // byte, reporting 0 received.
            EXPECT_EQ(input->Read(buffer, 8, 0), 0u);
            EXPECT_TRUE(
                Throws<QX::IOException>([&] { input->ReadExact(buffer, 1); }, EndOfInput(1, 0), -7003));
        }
    }
}

TEST(BinaryChannelTest, MemoryInputReportsPositionAndAvailable) {
    const std::string bytes = "0123456789";
    QX::MemoryIBinaryChannel input(bytes.data(), bytes.size());
    EXPECT_EQ(input.Available(), 10u);
    EXPECT_EQ(input.GetPosition(), 0u);
    // GetWindow shows the unread bytes without consuming them; later, ConsumeWindow(2) moves the
    // position from 3 to 5 without copying anything.
    EXPECT_EQ(input.GetWindow(), bytes);

    char buffer[16];
    input.ReadExact(buffer, 3);
    EXPECT_EQ(input.Available(), 7u);
    EXPECT_EQ(input.GetPosition(), 3u);
    EXPECT_EQ(input.GetWindow(), "3456789");
    input.ConsumeWindow(2);
    EXPECT_EQ(input.GetPosition(), 5u);
    // Read with flags 0 returns only what is left, 5 bytes, even though 16 were asked for.
    EXPECT_EQ(input.Read(buffer, 16, 0), 5u);
    EXPECT_EQ(std::string(buffer, 5), "56789");
    EXPECT_EQ(input.Available(), 0u);
    EXPECT_EQ(input.Read(buffer, 16, 0), 0u);

    QX::MemoryIBinaryChannel closed(bytes);
    closed.ReadExact(buffer, 4);
    // After Close the channel acts as empty although 6 bytes were never read: Available is 0, the
    // window is empty, Read returns 0 and ReadExact throws.
    closed.Close();
    EXPECT_EQ(closed.Available(), 0u);
    EXPECT_TRUE(closed.GetWindow().empty());
    EXPECT_EQ(closed.Read(buffer, 16, 0), 0u);
    EXPECT_TRUE(Throws<QX::IOException>([&] { closed.ReadExact(buffer, 1); }, EndOfInput(1, 0), -7003));

    // A null pointer with length 0 is accepted, and a zero-byte ReadExact on it does not throw.
    QX::MemoryIBinaryChannel empty(nullptr, 0);
    EXPECT_EQ(empty.Available(), 0u);
    EXPECT_NO_THROW(empty.ReadExact(buffer, 0));
}

TEST(BinaryChannelTest, MemoryOutputGrowsAcrossManyWrites) {
    const std::string source = Pattern(80000);
    QX::MemoryOBinaryChannel output;
    std::string expected;
    std::size_t offset = 0;
    for (unsigned int i = 0; i < 700; ++i) {
        // Sizes cycle through 0 to 299, and every 97th write is large: for example, i = 97 gives
        // 5097. Offset wraps at 70000, so each slice starts well inside the 80000-byte source.
        unsigned int size = i % 300;
        if (i % 97 == 0) {
            size = 5000 + i;
        }
        size = static_cast<unsigned int>(std::min<std::size_t>(size, source.size() - offset));
        // Even rounds use WriteFast and odd rounds use Write, so both append paths feed the same
        // growing storage.
        if (i % 2 == 0) {
            output.WriteFast(source.data() + offset, size);
        } else {
            output.Write(source.data() + offset, size);
        }
        expected.append(source, offset, size);
        offset = (offset + size) % 70000;
        ASSERT_EQ(output.GetSize(), expected.size());
    }
    EXPECT_TRUE(output.GetBytes() == expected);
    EXPECT_TRUE(output.ToString() == expected);
    // A null buffer is allowed with size 0 but refused with size 1, and the refused call leaves
    // the size unchanged.
    EXPECT_NO_THROW(output.Write(nullptr, 0));
    EXPECT_TRUE(Throws<QX::IllegalArgumentException>([&] { output.Write(nullptr, 1); },
                                                     "Invalid buffer: buffer is null.", -50));
    EXPECT_EQ(output.GetSize(), expected.size());
}

TEST(BinaryChannelTest, MemoryOutputClearKeepsTheStorage) {
    QX::MemoryOBinaryChannel fresh;
    fresh.Clear();
    EXPECT_EQ(fresh.GetSize(), 0u);

    const std::string first = Pattern(5000);
    const std::string second(5000, 'z');
    QX::MemoryOBinaryChannel output;
    output.Write(first.data(), 5000);
    // The storage pointer is taken after the first 5000 bytes. After Clear, fifty writes of 100
    // bytes fill the same 5000 bytes, and the pointer must not move, which shows that Clear keeps
    // the capacity.
    const char* storage = output.GetData();
    output.Clear();
    EXPECT_EQ(output.GetSize(), 0u);
    EXPECT_TRUE(output.GetBytes().empty());
    for (int i = 0; i < 50; ++i) {
        output.WriteFast(second.data() + i * 100, 100);
    }
    EXPECT_EQ(output.GetData(), storage);
    EXPECT_TRUE(output.GetBytes() == second);

    // The constructor argument reserves 1000 bytes up front, so ten writes of 100 fill it exactly
    // and the block is not reallocated.
    QX::MemoryOBinaryChannel reserved(1000);
    const char* block = reserved.GetData();
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 10; ++i) {
        reserved.WriteFast(first.data(), 100);
    }
    EXPECT_EQ(reserved.GetData(), block);
    EXPECT_EQ(reserved.GetSize(), 1000u);
}

class FileChannelTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the X's in place, so pattern then holds the created directory's name.
        // If the ASSERT fails, the test stops with directory_ still empty, and TearDown skips the
        // removal.
        char pattern[] = "/tmp/qx-channel-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        if (!directory_.empty()) {
            std::filesystem::remove_all(directory_);
        }
    }

    std::string PathOf(const char* name) const { return directory_ + "/" + name; }

    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        // Reads the whole file in binary mode, so the comparison covers every byte unchanged.
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string directory_;
};

TEST_F(FileChannelTest, RoundTripLargerThanTheBuffer) {
    const std::string path = PathOf("round-trip.bin");
    const std::string bytes = Pattern(300000);
    // Small writes collect in the buffer, large ones go past it; reads mix the buffer and direct reads.
    const unsigned int writes[] = {1, 7, 65535, 3, 100000, 65536, 68918};
    // The writes add up to 300000 (1+7+65535+3+100000+65536+68918) and so do the reads
    // (10+100000+1+65536+70000+64453), so the file is written and read in full.
    const unsigned int reads[] = {10, 100000, 1, 65536, 70000, 64453};
    {
        QX::FileOBinaryChannel output(path.c_str());
        std::size_t offset = 0;
        for (unsigned int size : writes) {
            output.WriteFast(bytes.data() + offset, size);
            offset += size;
        }
        ASSERT_EQ(offset, bytes.size());
        // Close writes out whatever is still buffered before the file is read back through
        // ifstream.
        output.Close();
    }
    EXPECT_TRUE(ReadFile(path) == bytes);

    QX::FileIBinaryChannel input(path.c_str());
    // For a regular file, Available starts at the full size and then drops by each read.
    EXPECT_EQ(input.Available(), bytes.size());
    std::string received;
    for (unsigned int size : reads) {
        std::string buffer(size, '\0');
        input.ReadExact(buffer.data(), size);
        received += buffer;
        EXPECT_EQ(input.Available(), bytes.size() - received.size());
    }
    ASSERT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
    char spare;
    EXPECT_EQ(input.Read(&spare, 1, 0), 0u);
    EXPECT_TRUE(Throws<QX::IOException>([&] { input.ReadExact(&spare, 1); }, EndOfInput(1, 0), -7003));
    input.Close();
    // Reading after Close returns 0 instead of throwing.
    EXPECT_EQ(input.Read(&spare, 1, 0), 0u);
}

TEST_F(FileChannelTest, ReadsFromAPipe) {
    int descriptors[2];
    ASSERT_EQ(::pipe(descriptors), 0);
    const std::string bytes = Pattern(200000);
    // The first block is in the pipe before reading starts, so the first fill is not a single byte.
    ASSERT_EQ(::write(descriptors[1], bytes.data(), 4096), 4096);
    // The writer sends the remaining 195904 bytes in 1000-byte pieces, the last being 904 bytes.
    // It closes the descriptor itself, because the channel does not; this end of file lets the
    // reader's final ReadExact throw.
    std::thread writer([&] {
        QX::FileOBinaryChannel output(descriptors[1]);
        for (std::size_t offset = 4096; offset < bytes.size(); offset += 1000) {
            const auto size = static_cast<unsigned int>(std::min<std::size_t>(1000, bytes.size() - offset));
            output.Write(bytes.data() + offset, size);
        }
        output.Close();
        ::close(descriptors[1]);
    });

    QX::FileIBinaryChannel input(descriptors[0]);
    // Nothing has been read from a pipe yet, so its size is not known and Available reports
    // UnknownAvailable.
    EXPECT_EQ(input.Available(), IBinaryChannel::UnknownAvailable);
    std::string received(bytes.size(), '\0');
    input.ReadExact(received.data(), 1);
    const unsigned int buffered = input.Available();
    // The one-byte read made the channel fill its buffer, taking at least the 4096 bytes already
    // in the pipe, so at least 4095 stay buffered.
    EXPECT_GE(buffered, 4095u);
    EXPECT_LT(buffered, IBinaryChannel::UnknownAvailable);
    // This read blocks across the writer's pieces until all 199999 remaining bytes have arrived.
    input.ReadExact(received.data() + 1, static_cast<unsigned int>(bytes.size() - 1));
    writer.join();
    EXPECT_TRUE(received == bytes);
    char spare;
    EXPECT_TRUE(Throws<QX::IOException>([&] { input.ReadExact(&spare, 1); }, EndOfInput(1, 0), -7003));
    input.Close();
    EXPECT_EQ(::close(descriptors[0]), 0);  // a borrowed descriptor stays open
}

TEST_F(FileChannelTest, WritingAfterCloseRaises) {
    const std::string path = PathOf("closed.bin");
    QX::FileOBinaryChannel output(path.c_str());
    output.WriteFast("abc", 3);
    output.Close();
    EXPECT_EQ(ReadFile(path), "abc");
    // A second Close is accepted without error.
    EXPECT_NO_THROW(output.Close());

    const char* const writeText = "Failed to write file: channel is closed.";
    // Write, WriteFast and Flush on a closed channel each throw with their own message, and the
    // file keeps its "abc".
    EXPECT_TRUE(Throws<QX::IOException>([&] { output.Write("x", 1); }, writeText, -7003));
    EXPECT_TRUE(Throws<QX::IOException>([&] { output.WriteFast("x", 1); }, writeText, -7003));
    EXPECT_TRUE(
        Throws<QX::IOException>([&] { output.Flush(); }, "Failed to flush file: channel is closed.", -7003));
    EXPECT_EQ(ReadFile(path), "abc");
}

TEST_F(FileChannelTest, DestructorFlushes) {
    const std::string path = PathOf("flushed.bin");
    {
        QX::FileOBinaryChannel output(path.c_str());
        output.WriteFast("hello", 5);
        output.Flush();
        // "hello" is already flushed, while " world" stays buffered until the destructor writes it
        // out.
        output.WriteFast(" world", 6);
    }
    EXPECT_EQ(ReadFile(path), "hello world");
}

TEST_F(FileChannelTest, FailuresRaiseIOException) {
    const std::string missing = PathOf("missing/file.bin");
    // The open error names the path and appends the system's error text.
    const std::string openText = "Failed to open file '" + missing + "': No such file or directory.";
    EXPECT_TRUE(
        Throws<QX::IOException>([&] { QX::FileIBinaryChannel input(missing.c_str()); }, openText, -7003));
    EXPECT_TRUE(
        Throws<QX::IOException>([&] { QX::FileOBinaryChannel output(missing.c_str()); }, openText, -7003));
    EXPECT_TRUE(
        Throws<QX::IOException>([] { QX::FileIBinaryChannel input(static_cast<const char*>(nullptr)); },
                                "Failed to open file: path is null.", -7003));

    // The read end of a pipe refuses writes; the failed bytes are dropped, not written again later.
    int descriptors[2];
    // Writing to the read end fails only at Flush, because WriteFast just buffers; the second
    // Flush has nothing left to write.
    ASSERT_EQ(::pipe(descriptors), 0);
    {
        QX::FileOBinaryChannel output(descriptors[0]);
        output.WriteFast("x", 1);
        EXPECT_TRUE(Throws<QX::IOException>([&] { output.Flush(); },
                                            "Failed to write file: Bad file descriptor.", -7003));
        EXPECT_NO_THROW(output.Flush());
    }
    ::close(descriptors[0]);
    ::close(descriptors[1]);
}

}  // namespace
