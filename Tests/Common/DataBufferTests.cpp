/*
 * Tests DataBuffer's sizing, appending, comparison, copying, moving and reading from binary
 * channels. Content is checked through ToStringView, and the storage tests compare GetData
 * pointers to tell whether bytes moved or were reallocated. The reading tests feed the same bytes
 * through a channel that delivers them in pieces and through a memory channel, and a failed read
 * must throw IOException while the buffer keeps its old bytes and storage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "Support/ShortReadChannel.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace {

using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using Text = Varnhold::Commons::DataBuffer<char>;

Text MakeText(std::string_view text) {
    return Text(text.data(), static_cast<unsigned int>(text.size()));
}

// Position-dependent bytes, so a lost, doubled or shifted block shows up; the index / 251 term
// keeps the pattern from repeating every 256 bytes, as index * 7 alone would.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<char>(index * 7 + index / 251);
    }
    return bytes;
}

TEST(DataBufferTest, SetSizeZeroFillsOnlyTheNewBytes) {
    Bytes buffer(3);
    // A new buffer of size 3 holds three zero bytes.
    EXPECT_EQ(buffer, Bytes(reinterpret_cast<const unsigned char*>("\0\0\0"), 3));
    std::fill_n(buffer.GetData(), 3, 0xAB);
    buffer.SetSize(1);
    // Growing again must not bring back the bytes cut off before.
    buffer.SetSize(5);
    // Only the first 0xAB survives the shrink to 1; the four bytes added when growing to 5 are
    // zero, though positions 1 and 2 held 0xAB before.
    const unsigned char expected[] = {0xAB, 0, 0, 0, 0};
    EXPECT_EQ(buffer, Bytes(expected, 5));
    buffer.SetSize(0);
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(DataBufferTest, AppendGrowsAndKeepsTheBytes) {
    Text buffer;
    buffer.Append("ab", 2);
    // A null pointer with size 0 appends nothing and must not fail.
    buffer.Append(nullptr, 0);
    buffer.Append(MakeText("cde"));
    EXPECT_EQ(buffer.ToStringView(), "abcde");
    for (int round = 0; round < 1000; ++round) {
        buffer.Append("xyz", 3);
    }
    // 5 bytes, then 1000 appends of 3: 5 + 3000 = 3005.
    EXPECT_EQ(buffer.GetSize(), 3005u);
    EXPECT_EQ(buffer.ToStringView().substr(0, 8), "abcdexyz");
    EXPECT_EQ(buffer.ToStringView().substr(3002), "xyz");
}

TEST(DataBufferTest, AppendOfItselfDoublesTheContent) {
    for (const std::size_t size : {24u, 200u, 1000u, 4000u}) {
        for (const bool spare : {false, true}) {
            SCOPED_TRACE(::testing::Message() << size << (spare ? " bytes, spare capacity" : " bytes"));
            const std::string content = Pattern(size);
            Text buffer = MakeText(content);
            // A block allocated right after the buffer keeps the allocator from growing it in place, so
            // the storage moves while it is being appended.
            void* neighbour = std::malloc(size);
            if (spare) {
                // With room for 3 * size reserved, the append needs no reallocation, covering
                // source and destination sharing storage that stays put.
                buffer.Reserve(static_cast<unsigned int>(3 * size));
            }
            // The argument is the buffer being appended to, so its bytes and size are read from
            // the object that grows.
            buffer.Append(buffer);
            std::free(neighbour);
            EXPECT_EQ(buffer.ToStringView(), content + content);
        }
    }
}

TEST(DataBufferTest, EqualityComparesTheBytes) {
    // An empty buffer equals one built with size 0.
    EXPECT_EQ(Text(), Text(0));
    EXPECT_EQ(MakeText("abc"), MakeText("abc"));
    EXPECT_FALSE(MakeText("abc") == MakeText("abd"));
    EXPECT_FALSE(MakeText("abc") == MakeText("ab"));
    // Size counts: an empty buffer differs from one holding a single zero byte.
    EXPECT_FALSE(Text() == MakeText(std::string_view("\0", 1)));
}

TEST(DataBufferTest, CopiesAreIndependentAndMovesTakeTheBytes) {
    Text original = MakeText("payload");
    Text copy(original);
    copy.GetData()[0] = 'P';
    EXPECT_EQ(original.ToStringView(), "payload");
    EXPECT_EQ(copy.ToStringView(), "Payload");

    copy = original;
    EXPECT_EQ(copy, original);
    // Self-assignment through a const reference selects copy assignment and must keep the content.
    copy = static_cast<const Text&>(copy);
    EXPECT_EQ(copy.ToStringView(), "payload");

    const char* storage = original.GetData();
    Text moved(std::move(original));
    // A move takes the storage itself, so the new buffer holds the same pointer.
    EXPECT_EQ(moved.GetData(), storage);
    EXPECT_EQ(moved.ToStringView(), "payload");
    Text target = MakeText("old");
    target = std::move(moved);
    EXPECT_EQ(target.GetData(), storage);
    EXPECT_EQ(target.ToStringView(), "payload");
}

TEST(DataBufferTest, ReadFromReadsExactlyWhateverTheChannelDeliversPerCall) {
    // Past one ReadChunkSize, so the buffer grows while the bytes arrive.
    const std::string content = Pattern(Text::ReadChunkSize + 1000);
    const std::string input = content + "rest";
    for (const unsigned int step : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(step);
        // The channel hands out the input in pieces of `step` bytes, so ReadFrom must keep calling
        // until the size asked is reached.
        TestSupport::ShortReadChannel channel(input, {step});
        Text buffer = MakeText("old");
        // Only content.size() bytes may be taken: "old" must be replaced, and "rest" stays in the
        // channel, as the position check confirms.
        buffer.ReadFrom(channel, static_cast<unsigned int>(content.size()));
        EXPECT_EQ(buffer.ToStringView(), content);
        EXPECT_EQ(channel.GetPosition(), content.size());
    }
}

TEST(DataBufferTest, ReadFromAWindowConsumesOnlyTheSizeAsked) {
    QX::MemoryIBinaryChannel channel(std::string_view("abcdefgh"));
    Bytes buffer;
    buffer.ReadFrom(channel, 5);
    EXPECT_EQ(buffer.ToStringView(), "abcde");
    EXPECT_EQ(channel.GetPosition(), 5u);
    // Reading zero bytes empties the buffer instead of leaving "abcde".
    buffer.ReadFrom(channel, 0);
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(DataBufferTest, ReadFromThatEndsEarlyLeavesTheBufferUnchanged) {
    struct Case {
        const char* name;
        unsigned int size;
        const char* message;
    };
    // A hostile size fails like any short input, naming the size announced and the bytes that arrived.
    const Case cases[] = {
        {"one byte short", 5, "Unexpected end of input: 5 bytes expected, 4 received."},
        {"hostile size", 0xFFFFFFFFu, "Unexpected end of input: 4294967295 bytes expected, 4 received."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const unsigned int step : {1u, 4u}) {
            // Four bytes are available, at least one fewer than either size asked, delivered one
            // byte per call or four at once.
            TestSupport::ShortReadChannel trickle("\x01\x02\x03\x04", {step});
            QX::MemoryIBinaryChannel memory(std::string_view("\x01\x02\x03\x04"));
            for (QX::IBinaryChannel* channel :
                 {static_cast<QX::IBinaryChannel*>(&trickle), static_cast<QX::IBinaryChannel*>(&memory)}) {
                // The pointer is saved so the check after the failure shows the storage was not
                // replaced.
                Text buffer = MakeText("kept");
                const char* storage = buffer.GetData();
                try {
                    buffer.ReadFrom(*channel, c.size);
                    ADD_FAILURE() << "no exception";
                } catch (const QX::IOException& e) {
                    EXPECT_STREQ(e.GetMessage().GetUTF8(), c.message);
                    EXPECT_EQ(e.GetErrorCode(), -7003);
                }
                EXPECT_EQ(buffer.ToStringView(), "kept");
                EXPECT_EQ(buffer.GetData(), storage);
            }
        }
    }
}

}  // namespace
