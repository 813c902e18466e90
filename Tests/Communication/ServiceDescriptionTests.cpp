/*
 * Tests the service name, version and description types: their network byte order wire format,
 * their behaviour on short or invalid input, and their accessors, equality, swap, copy and move. A
 * table of Samples wraps each type behind the same write, read and comparison callbacks. One loop
 * can then check the exact bytes, check that a read consumes exactly those bytes, and check that a
 * read cut short throws and leaves the target at its earlier value. The expected bytes show a name
 * as a 4-byte big-endian length followed by its UTF-8 bytes, a version as three 4-byte big-endian
 * numbers, and a description as its name followed by its version.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "varnhold-messages/Communication/ServiceDescription.h"
#include "varnhold-messages/Communication/ServiceName.h"
#include "varnhold-messages/Communication/ServiceVersion.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

namespace {

using Communication::ServiceDescription;
using Communication::ServiceName;
using Communication::ServiceVersion;

// Writes an entity through the network byte order protocol into memory and returns the raw bytes.
template <class Entity>
std::string WriteBytes(const Entity& entity) {
    QX::MemoryOBinaryChannel bytes;
    QX::OChannelX channel(bytes, QX::GetNetworkByteOrderOProtocolX());
    entity.Write(channel);
    return bytes.ToString();
}

// Reads `entity` from `bytes` and answers how many bytes the read consumed.
template <class Entity>
std::size_t ReadBytes(std::string_view bytes, Entity& entity) {
    QX::MemoryIBinaryChannel input(bytes);
    QX::IChannelX channel(input, QX::GetNetworkByteOrderIProtocolX());
    entity.Read(channel);
    return input.GetPosition();
}

// The three entities side by side, so every property is checked for each of them the same way.
struct Sample {
    const char* name;
    // Writes the sample's value and returns its bytes.
    std::function<std::string()> write;
    // Reads into an object that holds `Other` first; answers the bytes consumed. Throws what Read throws.
    std::function<std::size_t(std::string_view)> read;
    // Whether the object read into equals the written one, or still holds `Other` (after a failure).
    std::function<bool()> holdsWritten;
    std::function<bool()> holdsOther;
    // The bytes the value must write, and exactly the bytes a read must consume.
    std::string expected;
};

class ServiceEntitiesTest : public ::testing::Test {
protected:
    template <class Entity>
    Sample MakeSample(const char* name, Entity written, Entity other, std::string expected) {
        // The read and comparison lambdas share this one target through the shared_ptr, so
        // holdsWritten and holdsOther see what the last read left in it.
        auto target = std::make_shared<Entity>();
        return Sample{name,
                      [written] { return WriteBytes(written); },
                      [target, other](std::string_view bytes) {
                          *target = other;
                          return ReadBytes(bytes, *target);
                      },
                      [target, written] { return *target == written; },
                      [target, other] { return *target == other; },
                      std::move(expected)};
    }

    std::vector<Sample> Samples() {
        using namespace std::string_literals;
        return {
            MakeSample<ServiceName>("name", "a", "previous", "\0\0\0\1a"s),
            MakeSample<ServiceName>("empty name", ServiceName(), "previous", "\0\0\0\0"s),
            MakeSample<ServiceName>("UTF-8 name", "h\xC3\xA9", "previous", "\0\0\0\3h\xC3\xA9"s),
            MakeSample<ServiceVersion>("version", {1, 2, 3}, {7, 8, 9}, "\0\0\0\1\0\0\0\2\0\0\0\3"s),
            MakeSample<ServiceVersion>("large version", {0xFFFFFFFFu, 0x01020304u, 0x80000000u}, {7, 8, 9},
                                       "\xFF\xFF\xFF\xFF\x01\x02\x03\x04\x80\0\0\0"s),
            MakeSample<ServiceDescription>("description", {"orders", {1, 0, 2}}, {"previous", {7, 8, 9}},
                                           "\0\0\0\6orders\0\0\0\1\0\0\0\0\0\0\0\2"s),
            MakeSample<ServiceDescription>("default description", ServiceDescription(),
                                           {"previous", {7, 8, 9}}, std::string(16, '\0')),
        };
    }
};

TEST_F(ServiceEntitiesTest, WriteGivesTheExactBytesAndReadTakesThemBack) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        EXPECT_EQ(sample.write(), sample.expected);
        // Bytes that follow belong to the next value and stay in the channel.
        const std::string input = sample.expected + "next";
        // Read must consume exactly the value's bytes, leaving "next" unread.
        EXPECT_EQ(sample.read(input), sample.expected.size());
        EXPECT_TRUE(sample.holdsWritten());
    }
}

TEST_F(ServiceEntitiesTest, InputCutShortFailsAndLeavesTheTargetUnchanged) {
    for (const Sample& sample : Samples()) {
        // Every strict prefix, from no bytes to one short of the whole, must fail; a description
        // cut inside its version must keep its old name as well as its old version.
        for (std::size_t cut = 0; cut < sample.expected.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << sample.name << " cut at " << cut);
            try {
                sample.read(std::string_view(sample.expected).substr(0, cut));
                ADD_FAILURE() << "no exception";
            } catch (const QX::IOException& e) {
                EXPECT_EQ(e.GetErrorCode(), -7003);
            }
            EXPECT_TRUE(sample.holdsOther());
        }
    }
}

TEST_F(ServiceEntitiesTest, ChannelExceptionsPassUnchanged) {
    // A name that is not UTF-8, alone and inside a description: the channel's own error comes through.
    using namespace std::string_literals;
    // A 2-byte name whose bytes are not valid UTF-8; the second input adds a valid version after
    // it, so a description read fails at its name.
    const std::string badName = "\0\0\0\2\xC3\x28"s;
    const std::string inputs[] = {badName, badName + "\0\0\0\1\0\0\0\2\0\0\0\3"s};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        ServiceDescription description("kept", {4, 5, 6});
        ServiceName name("kept");
        // Both a description and a bare name read each input; the exception must be the input
        // channel's own, unchanged, and both objects keep their "kept" values.
        for (const bool whole : {true, false}) {
            try {
                if (whole) {
                    ReadBytes(input, description);
                } else {
                    ReadBytes(input, name);
                }
                ADD_FAILURE() << "no exception";
            } catch (const QX::IOException& e) {
                EXPECT_STREQ(e.GetMessage().GetUTF8(), "Invalid string: the bytes are not valid UTF-8.");
                EXPECT_EQ(e.GetSourceFile(), "QX/IChannelX");
            }
        }
        EXPECT_EQ(description, ServiceDescription("kept", {4, 5, 6}));
        EXPECT_EQ(name, ServiceName("kept"));
    }
}

TEST(ServiceNameTest, ConvertsToAndFromText) {
    const QX::UniString text("orders");
    // Conversions run both ways: a UniString or a literal converts into a name, and a name
    // converts back to a reference to its own stored text, as the address check shows.
    const ServiceName fromText = text;
    const ServiceName fromLiteral = "orders";
    EXPECT_EQ(fromText, fromLiteral);
    const QX::UniString& back = fromText;
    EXPECT_EQ(&back, &fromText.GetName());
    EXPECT_EQ(back, text);
    EXPECT_TRUE(ServiceName().GetName().IsEmpty());
    // A null C string gives the empty name, while bytes that are not UTF-8 are refused with
    // IllegalArgumentException.
    EXPECT_EQ(ServiceName(static_cast<const char*>(nullptr)), ServiceName());
    EXPECT_THROW(ServiceName("\xC3\x28"), QX::IllegalArgumentException);

    ServiceName name;
    name.SetName(text);
    EXPECT_EQ(name.GetName(), text);
}

TEST(ServiceVersionTest, HoldsThreeIndependentNumbers) {
    ServiceVersion version;
    EXPECT_EQ(version, ServiceVersion(0, 0, 0));
    version.SetMajorVersion(1);
    version.SetMinorVersion(2);
    version.SetPatchVersion(3);
    EXPECT_EQ(version.GetMajorVersion(), 1u);
    EXPECT_EQ(version.GetMinorVersion(), 2u);
    EXPECT_EQ(version.GetPatchVersion(), 3u);
    EXPECT_EQ(version, ServiceVersion(1, 2, 3));
}

TEST(ServiceDescriptionTest, AccessorsReachTheParts) {
    ServiceDescription description("orders", {1, 2, 3});
    EXPECT_EQ(description.GetName(), ServiceName("orders"));
    EXPECT_EQ(description.GetVersion(), ServiceVersion(1, 2, 3));
    // The non-const GetName and GetVersion return references into the description, so changes
    // through them stick.
    description.GetName().SetName(QX::UniString("billing"));
    description.GetVersion().SetPatchVersion(4);
    const ServiceDescription& view = description;
    EXPECT_EQ(view.GetName(), ServiceName("billing"));
    EXPECT_EQ(view.GetVersion(), ServiceVersion(1, 2, 4));
    description.SetName("stock");
    description.SetVersion({2, 0, 0});
    EXPECT_EQ(description, ServiceDescription("stock", {2, 0, 0}));
}

TEST(ServiceEntitiesEqualityTest, EveryPartCounts) {
    EXPECT_FALSE(ServiceName("a") == ServiceName("b"));
    // A trailing space is enough to make names differ; below, a capital letter is too.
    EXPECT_FALSE(ServiceName("a") == ServiceName("a "));
    const ServiceVersion version(1, 2, 3);
    // Each version differs from 1.2.3 in one number, or only in order, so every number must take
    // part in equality.
    const ServiceVersion differentVersions[] = {{0, 2, 3}, {1, 0, 3}, {1, 2, 0}, {3, 2, 1}};
    for (const ServiceVersion& other : differentVersions) {
        EXPECT_FALSE(version == other);
    }
    const ServiceDescription description("orders", version);
    EXPECT_EQ(description, ServiceDescription("orders", {1, 2, 3}));
    EXPECT_FALSE(description == ServiceDescription("Orders", version));
    EXPECT_FALSE(description == ServiceDescription("orders", {1, 2, 4}));
}

TEST(ServiceEntitiesSwapTest, SwapExchangesEverything) {
    ServiceName firstName("a");
    ServiceName secondName("b");
    firstName.Swap(secondName);
    EXPECT_EQ(firstName, ServiceName("b"));
    EXPECT_EQ(secondName, ServiceName("a"));

    ServiceVersion firstVersion(1, 2, 3);
    ServiceVersion secondVersion(4, 5, 6);
    firstVersion.Swap(secondVersion);
    EXPECT_EQ(firstVersion, ServiceVersion(4, 5, 6));
    EXPECT_EQ(secondVersion, ServiceVersion(1, 2, 3));

    ServiceDescription first("orders", {1, 2, 3});
    ServiceDescription second("billing", {4, 5, 6});
    first.Swap(second);
    EXPECT_EQ(first, ServiceDescription("billing", {4, 5, 6}));
    EXPECT_EQ(second, ServiceDescription("orders", {1, 2, 3}));
}

TEST(ServiceEntitiesCopyTest, CopiesAreIndependentAndMovesTakeTheValue) {
    ServiceDescription original("orders", {1, 2, 3});
    // Changes made to the copy through its accessors must leave the original as built.
    ServiceDescription copy(original);
    copy.GetName().SetName(QX::UniString("billing"));
    copy.GetVersion().SetMajorVersion(9);
    EXPECT_EQ(original, ServiceDescription("orders", {1, 2, 3}));

    copy = original;
    EXPECT_EQ(copy, original);
    ServiceDescription moved(std::move(copy));
    EXPECT_EQ(moved, original);
    ServiceDescription target("stock", {0, 0, 1});
    target = std::move(moved);
    EXPECT_EQ(target, original);

    // A name and a description can also take over the text and the name they are built from.
    QX::UniString text("orders");
    const ServiceName name(std::move(text));
    EXPECT_EQ(name.GetName(), QX::UniString("orders"));
    ServiceName part("orders");
    EXPECT_EQ(ServiceDescription(std::move(part), {1, 2, 3}), original);

    // Moves are noexcept, which lets standard containers move these types instead of copying them
    // when they grow.
    static_assert(std::is_nothrow_move_constructible_v<ServiceName>);
    static_assert(std::is_nothrow_move_constructible_v<ServiceDescription>);
    static_assert(std::is_nothrow_move_assignable_v<ServiceDescription>);
}

}  // namespace
