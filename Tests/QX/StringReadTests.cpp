// QX::IChannelX::Read(UniString&): a string read into a target that can hold it keeps the target's storage,
// and a read that is refused leaves the target as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "ShortReadChannel.h"
#include "Support/AllocationCounting.h"
#include "TestSupport.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

namespace {

using QX::IChannelX;
using QX::UniString;
using QXTest::Bytes;
using QXTest::InputCase;
using QXTest::InputCases;

// The encoding of a string: its 32-bit length and its bytes.
std::string Encoded(std::string_view text) {
    // The length is written as four bytes, most significant first: "ab" gives 00 00 00 02 followed
    // by 'a' and 'b'. Only the low 32 bits of the size survive the cast.
    const auto size = static_cast<unsigned int>(text.size());
    return Bytes({int(size >> 24), int(size >> 16 & 0xFF), int(size >> 8 & 0xFF), int(size & 0xFF)}) +
           std::string(text);
}

// A target longer than any string of the tests, so that each fits in its storage.
UniString LargeTarget() {
    // A hundred 'x' characters, longer than every text the tests read, so each read fits in the
    // storage the target already has.
    return UniString(std::string_view(std::string(100, 'x')));
}

// For each text the target must keep its UTF-8 storage pointer and allocate nothing, and the
// channel must stand at the end of the encoding. The texts include the empty one, one with two-,
// three- and four-byte characters, and one exactly 100 bytes long.
TEST(StringRead, ReadsAStringThatFitsIntoTheStorageTheTargetHas) {
    const std::string texts[] = {"a string longer than strings keep in place", "",
                                 "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 and more characters",
                                 std::string(100, 'y')};
    UniString target = LargeTarget();
    const char* const storage = target.GetUTF8();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string bytes = Encoded(text);
        QX::MemoryIBinaryChannel channel(bytes);
        IChannelX reader(channel, QX::GetNetworkByteOrderIProtocolX());
        TestSupport::AllocationCounting counting;
        reader.Read(target);
        counting.Stop();
        EXPECT_EQ(target.ToStringView(), text);
        EXPECT_EQ(target.GetUTF8(), storage);
        EXPECT_EQ(counting.GetAllocations(), 0u);
        EXPECT_EQ(channel.GetPosition(), bytes.size());
    }
    // Through every kind of input the string is read all the same, in whatever storage.
    const std::string text = texts[2];
    for (const InputCase& input : InputCases()) {
        SCOPED_TRACE(input.name);
        // The trailing "after" lets the test check that the read takes exactly the length prefix
        // and the text, whatever the blocks and windows of the channel.
        const std::string bytes = Encoded(text) + "after";
        const std::unique_ptr<QX::IBinaryChannel> channel = input.open(bytes);
        IChannelX reader(*channel, QX::GetNetworkByteOrderIProtocolX());
        UniString value = LargeTarget();
        reader.Read(value);
        EXPECT_EQ(value.ToStringView(), text);
        char rest[5];
        reader.ReadBin(rest, sizeof rest);
        EXPECT_EQ(std::string_view(rest, sizeof rest), "after") << "the read stops at the string's end";
    }
}

// Each bad input is fed through every input case. The read must raise IOException with code -7003
// and must leave the target with both its old value and its old storage.
TEST(StringRead, ARefusedReadLeavesTheTargetAsItWas) {
    const char* const notUTF8 = "Invalid string: the bytes are not valid UTF-8.";
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"bad continuation byte", Bytes({0x00, 0x00, 0x00, 0x02, 0xC3, 0x28}), notUTF8},
        {"surrogate", Bytes({0x00, 0x00, 0x00, 0x03, 0xED, 0xA0, 0x80}), notUTF8},
        {"cut inside a character", Bytes({0x00, 0x00, 0x00, 0x01, 0xC3, 0xA9}), notUTF8},
        {"bad byte after many good ones", Encoded(std::string(80, 'g') + "\xFF"), notUTF8},
        {"string longer than the input", Bytes({0x00, 0x00, 0x00, 0x05, 0x61, 0x62}),
         "Unexpected end of input: 5 bytes expected, 2 received."},
        {"length prefix cut", Bytes({0x00, 0x00, 0x01}),
         "Unexpected end of input: 4 bytes expected, 3 received."},
        {"no input", "", "Unexpected end of input: 4 bytes expected, 0 received."},
    };
    // In "string longer than the input" the prefix announces 5 bytes but only 2 follow, which
    // gives 5 expected and 2 received. The cut prefix gives 3 of 4, and no input gives 0 of 4.
    for (const auto& row : cases) {
        for (const InputCase& input : InputCases()) {
            SCOPED_TRACE(std::string(row.name) + ", " + input.name);
            const std::unique_ptr<QX::IBinaryChannel> channel = input.open(row.bytes);
            IChannelX reader(*channel, QX::GetNetworkByteOrderIProtocolX());
            UniString target = LargeTarget();
            const char* const storage = target.GetUTF8();
            EXPECT_TRUE(QXTest::Throws<QX::IOException>([&] { reader.Read(target); }, row.error, -7003));
            EXPECT_EQ(target, LargeTarget());
            EXPECT_EQ(target.GetUTF8(), storage);
        }
    }
}

}  // namespace
