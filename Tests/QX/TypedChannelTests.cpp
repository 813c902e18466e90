/*
 * Tests the typed reader and writer over binary channels. Each test writes values through an
 * OChannelX into a MemoryOBinaryChannel and checks the exact bytes. It then reads them back
 * through an IChannelX over a fresh channel from every entry of QXTest::InputCases. Byte order
 * comes from the protocol object given to each wrapper: the network-order protocols are
 * big-endian, as the expected bytes show. Malformed or truncated input must raise IOException with
 * code -7003 and a fixed message, and a huge length prefix must not make the reader reserve memory
 * before the bytes arrive.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ShortReadChannel.h"
#include "Support/AllocationCounting.h"
#include "TestSupport.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"

namespace {

using QX::IChannelX;
using QX::OChannelX;
using QX::UniString;
using QXTest::Bytes;
using QXTest::InputCase;
using QXTest::InputCases;
using QXTest::Throws;

// Text of exactly `size` bytes whose two- and three-byte characters straddle the read chunk boundaries.
UniString MixedText(std::size_t size) {
    const std::string_view characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC"};
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        const std::string_view next = characters[i % 3];
        // Characters are tried in the order one, two, three bytes, and one that would overrun
        // `size` is replaced by "a", so the result is exactly `size` bytes of whole characters.
        // For example, size 5 takes "a" (1), e-acute (3), then the euro sign would make 6, so "a"
        // (4), then "a" (5).
        text += text.size() + next.size() <= size ? next : std::string_view("a");
    }
    // Only whole characters were appended, so the validating string_view constructor accepts the
    // text.
    return UniString(std::string_view(text));
}

// The requirement fails when Write cannot take a string literal, which includes a deleted
// overload; the static_assert at the end of the namespace relies on this.
template <class Writer>
concept WritesEightBitText = requires(Writer& writer) {
    writer.Write("a");
};

TEST(TypedChannelTest, WritesTheExactLayoutAndReadsItBack) {
    struct Case {
        const char* name;
        std::function<void(OChannelX&)> write;
        std::function<void(IChannelX&)> readBack;
        std::string bytes;
    };
    // Network-order layouts: a bool is one byte 0 or 1, integers are 4 or 8 bytes with the most
    // significant first, and a string is a 4-byte count of UTF-8 bytes followed by the bytes with
    // no terminator. Raw bytes carry no prefix at all.
    const Case cases[] = {
        {"bool false", [](OChannelX& o) { o.Write(false); }, [](IChannelX& i) { EXPECT_FALSE(i.ReadBool()); },
         Bytes({0x00})},
        {"bool true", [](OChannelX& o) { o.Write(true); }, [](IChannelX& i) { EXPECT_TRUE(i.ReadBool()); },
         Bytes({0x01})},
        {"unsigned 1", [](OChannelX& o) { o.Write(1u); }, [](IChannelX& i) { EXPECT_EQ(i.ReadUInt32(), 1u); },
         Bytes({0x00, 0x00, 0x00, 0x01})},
        {"unsigned 0xDEADBEEF", [](OChannelX& o) { o.Write(0xDEADBEEFu); },
         [](IChannelX& i) { EXPECT_EQ(i.ReadUInt32(), 0xDEADBEEFu); }, Bytes({0xDE, 0xAD, 0xBE, 0xEF})},
        {"int -1", [](OChannelX& o) { o.Write(-1); }, [](IChannelX& i) { EXPECT_EQ(i.ReadInt32(), -1); },
         Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"int minimum", [](OChannelX& o) { o.Write(INT_MIN); },
         [](IChannelX& i) {
             // Reads through the templated Read(int&) rather than ReadInt32, so both entry points
             // are covered.
             int value = 0;
             i.Read(value);
             EXPECT_EQ(value, INT_MIN);
         },
         Bytes({0x80, 0x00, 0x00, 0x00})},
        {"uint64 2^63", [](OChannelX& o) { o.Write(std::uint64_t(1) << 63); },
         [](IChannelX& i) { EXPECT_EQ(i.ReadUInt64(), std::uint64_t(1) << 63); },
         Bytes({0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"int64 -2", [](OChannelX& o) { o.Write(std::int64_t(-2)); },
         [](IChannelX& i) {
             std::int64_t value = 0;
             i.Read(value);
             EXPECT_EQ(value, -2);
         },
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})},
        {"string \"a\"", [](OChannelX& o) { o.Write(UniString("a")); },
         [](IChannelX& i) { EXPECT_EQ(i.ReadString(), "a"); }, Bytes({0x00, 0x00, 0x00, 0x01, 0x61})},
        {"empty string", [](OChannelX& o) { o.Write(UniString()); },
         [](IChannelX& i) {
             // Starting from non-empty text shows that Read replaces the old value instead of
             // appending to it or leaving it.
             UniString value("old");
             i.Read(value);
             EXPECT_TRUE(value.IsEmpty());
         },
         Bytes({0x00, 0x00, 0x00, 0x00})},
        {"string with e-acute", [](OChannelX& o) { o.Write(UniString("\xC3\xA9")); },
         [](IChannelX& i) { EXPECT_EQ(i.ReadString(), "\xC3\xA9"); },
         Bytes({0x00, 0x00, 0x00, 0x02, 0xC3, 0xA9})},
        {"raw bytes", [](OChannelX& o) { o.WriteBin("x\0z", 3); },
         [](IChannelX& i) {
             // The embedded zero byte shows that WriteBin and ReadBin count bytes and do not stop
             // at NUL.
             char buffer[3];
             i.ReadBin(buffer, 3);
             EXPECT_EQ(std::string(buffer, 3), std::string("x\0z", 3));
         },
         Bytes({0x78, 0x00, 0x7A})},
        {"raw bytes into a string", [](OChannelX& o) { o.WriteBin("xyz", 3); },
         [](IChannelX& i) {
             // The old contents "old" must be replaced, not extended.
             std::string bytes = "old";
             i.ReadBin(bytes, 3);
             EXPECT_EQ(bytes, "xyz");
         },
         Bytes({0x78, 0x79, 0x7A})},
        {"no raw bytes", [](OChannelX& o) { o.WriteBin(nullptr, 0); },
         [](IChannelX& i) {
             // A count of 0 reads nothing, yet the target string still ends up empty rather than
             // keeping "old".
             std::string bytes = "old";
             i.ReadBin(bytes, 0);
             EXPECT_EQ(bytes, "");
         },
         ""},
    };
    const std::vector<InputCase> inputs = InputCases();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QX::MemoryOBinaryChannel output;
        OChannelX writer(output, QX::GetNetworkByteOrderOProtocolX());
        row.write(writer);
        // The written bytes must match the row exactly before any reading is tried.
        EXPECT_TRUE(output.GetBytes() == row.bytes);
        for (const InputCase& input : inputs) {
            SCOPED_TRACE(input.name);
            // Every input case opens its own channel over the same bytes, so each read path sees
            // the whole row from its start.
            const std::unique_ptr<QX::IBinaryChannel> channel = input.open(row.bytes);
            IChannelX reader(*channel, QX::GetNetworkByteOrderIProtocolX());
            row.readBack(reader);
            char spare;
            // A further one-byte read that returns 0 shows the read-back consumed every byte of
            // the row and nothing was left over.
            EXPECT_EQ(channel->Read(&spare, 1, 0), 0u);
        }
    }
}

TEST(TypedChannelTest, LittleEndianProtocolReversesTheBytes) {
    const QX::OProtocolX outputProtocol(QX::ByteOrder::LittleEndian);
    const QX::IProtocolX inputProtocol(QX::ByteOrder::LittleEndian);
    QX::MemoryOBinaryChannel output;
    OChannelX writer(output, outputProtocol);
    writer.Write(1u);
    writer.Write(UniString("a"));
    writer.Write(std::uint64_t(0x0102030405060708u));
    // Little-endian: 1u becomes 01 00 00 00, the string length prefix is reversed the same way
    // before the byte 0x61, and the 64-bit value comes out 08 down to 01.
    EXPECT_TRUE(output.GetBytes() ==
                Bytes({0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x61, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));

    QX::MemoryIBinaryChannel input(output.GetBytes());
    IChannelX reader(input, inputProtocol);
    EXPECT_EQ(reader.ReadUInt32(), 1u);
    EXPECT_EQ(reader.ReadString(), "a");
    EXPECT_EQ(reader.ReadUInt64(), 0x0102030405060708u);
}

TEST(TypedChannelTest, EveryInputPathReadsTheSameValues) {
    // Sizes run from empty to 200000 bytes, with three sizes around 65536.
    const std::vector<std::size_t> sizes = {0, 1, 100, 65535, 65536, 65537, 200000};
    QX::MemoryOBinaryChannel output;
    OChannelX writer(output, QX::GetNetworkByteOrderOProtocolX());
    writer.Write(true);
    writer.Write(-123456);
    for (std::size_t size : sizes) {
        writer.Write(MixedText(size));
        // A false follows each string, so a reader that takes too many or too few string bytes
        // misreads the next bool.
        writer.Write(false);
    }
    writer.Write(4000000000u);
    writer.Write(std::uint64_t(UINT64_MAX));
    writer.Write(std::int64_t(INT64_MIN));
    const std::string bytes = output.ToString();

    for (const InputCase& row : InputCases()) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QX::IBinaryChannel> channel = row.open(bytes);
        IChannelX reader(*channel, QX::GetNetworkByteOrderIProtocolX());
        EXPECT_TRUE(reader.ReadBool());
        EXPECT_EQ(reader.ReadInt32(), -123456);
        for (std::size_t size : sizes) {
            SCOPED_TRACE(size);
            // ASSERT stops the test at the first mismatch, because every later position would be
            // misaligned after it.
            ASSERT_EQ(reader.ReadString(), MixedText(size));
            ASSERT_FALSE(reader.ReadBool());
        }
        EXPECT_EQ(reader.ReadUInt32(), 4000000000u);
        EXPECT_EQ(reader.ReadUInt64(), UINT64_MAX);
        // The templated ReadInteger is read here, at the end of the stream, alongside the named
        // readers.
        EXPECT_EQ(reader.ReadInteger<std::int64_t>(), INT64_MIN);
        char spare;
        EXPECT_EQ(channel->Read(&spare, 1, 0), 0u);
    }
}

TEST(TypedChannelTest, MalformedInputRaisesIOException) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(IChannelX&)> read;
        const char* message;
    };
    const auto readBool = [](IChannelX& i) { (void)i.ReadBool(); };
    const auto readString = [](IChannelX& i) { (void)i.ReadString(); };
    const char* const notUTF8 = "Invalid string: the bytes are not valid UTF-8.";
    // The control row has no message and must read without throwing. It shows that the harness and
    // reader setup alone raise nothing.
    const Case cases[] = {
        {"control", Bytes({0x00, 0x00, 0x00, 0x02, 0xC3, 0xA9}), readString, nullptr},
        {"bool byte 2", Bytes({0x02}), readBool, "Invalid boolean: byte 2 is neither 0 nor 1."},
        {"bool byte 255", Bytes({0xFF}), readBool, "Invalid boolean: byte 255 is neither 0 nor 1."},
        {"string with bad continuation", Bytes({0x00, 0x00, 0x00, 0x02, 0xC3, 0x28}), readString, notUTF8},
        {"string with surrogate", Bytes({0x00, 0x00, 0x00, 0x03, 0xED, 0xA0, 0x80}), readString, notUTF8},
        // The character is completed only by the byte after the string.
        {"string cut inside a character", Bytes({0x00, 0x00, 0x00, 0x01, 0xC3, 0xA9}), readString, notUTF8},
        {"string longer than the input", Bytes({0x00, 0x00, 0x00, 0x05, 0x61, 0x62}), readString,
         "Unexpected end of input: 5 bytes expected, 2 received."},
        {"length prefix cut", Bytes({0x00, 0x00, 0x01}), readString,
         "Unexpected end of input: 4 bytes expected, 3 received."},
        {"int64 cut", Bytes({0x00, 0x01}), [](IChannelX& i) { (void)i.ReadUInt64(); },
         "Unexpected end of input: 8 bytes expected, 2 received."},
        {"bool missing", "", readBool, "Unexpected end of input: 1 bytes expected, 0 received."},
    };
    // Every malformed row is tried through every input path, because short reads and chunked reads
    // reach the end of input differently.
    const std::vector<InputCase> inputs = InputCases();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const InputCase& input : inputs) {
            SCOPED_TRACE(input.name);
            const std::unique_ptr<QX::IBinaryChannel> channel = input.open(row.bytes);
            IChannelX reader(*channel, QX::GetNetworkByteOrderIProtocolX());
            if (row.message == nullptr) {
                EXPECT_NO_THROW(row.read(reader));
            } else {
                // Throws checks the exception type, the exact message and the error code -7003.
                EXPECT_TRUE(Throws<QX::IOException>([&] { row.read(reader); }, row.message, -7003));
            }
        }
    }
}

TEST(TypedChannelTest, HostileLengthPrefixesReserveNoMemory) {
    // Room for the error text and the bookkeeping of raising it.
    constexpr std::size_t ErrorAllowance = 1024;
    const std::string payload(16, 'x');
    // Prefixes near 4 GiB and 2 GiB, each followed by only 16 bytes of payload.
    for (unsigned int prefix : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u}) {
        // The prefix is split most significant byte first to match the network order, so
        // 0x80000000 becomes 80 00 00 00.
        const std::string bytes = Bytes({int(prefix >> 24), int(prefix >> 16 & 0xFF), int(prefix >> 8 & 0xFF),
                                         int(prefix & 0xFF)}) +
                                  payload;
        for (const InputCase& input : InputCases()) {
            for (bool asString : {true, false}) {
                SCOPED_TRACE(input.name + (asString ? ", ReadString " : ", ReadBin ") +
                             std::to_string(prefix));
                const std::unique_ptr<QX::IBinaryChannel> channel = input.open(bytes);
                IChannelX reader(*channel, QX::GetNetworkByteOrderIProtocolX());
                std::string target;
                int code = 0;
                std::string message;
                // Counting starts after the channel and reader exist, so only the read itself is
                // measured.
                TestSupport::AllocationCounting counting;
                try {
                    if (asString) {
                        (void)reader.ReadString();
                    } else {
                        // On the ReadBin path the test reads the prefix itself and then asks for
                        // that many bytes, so ReadBin gets the hostile count directly.
                        reader.ReadBin(target, reader.ReadUInt32());
                    }
                } catch (const QX::IOException& e) {
                    code = e.GetErrorCode();
                    message = e.GetMessage().ToStdString();
                } catch (const std::bad_alloc&) {
                    message = "std::bad_alloc";
                }
                // Counting stops before the expectations, whose own allocations would otherwise be
                // counted.
                counting.Stop();
                EXPECT_EQ(code, -7003) << message;
                // rfind with start 0 returning 0 is a starts-with test on the message.
                EXPECT_EQ(message.rfind("Unexpected end of input: ", 0), 0u) << message;
                // The bound allows all the input bytes, one read chunk and the error allowance.
                // Reserving the prefix up front, for example 4294967295 bytes for 0xFFFFFFFF,
                // exceeds it by gigabytes.
                EXPECT_LE(counting.GetBytes(), bytes.size() + IChannelX::ReadChunkSize + ErrorAllowance);
            }
        }
    }
}

// A literal would convert to bool and be written as one byte: the overload for 8-bit text is deleted.
static_assert(!WritesEightBitText<OChannelX>);

}  // namespace
