// Hostile counts and lengths in every counted field of the binary format (strings, ticket, flags,
// entities, parts, part contents, payload) over input that ends a few bytes later: the decode raises
// QX::IOException, leaves the target as it was, and allocates no more than the input and one read chunk.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "HostileTestSupport.h"
#include "Support/AllocationCounting.h"
#include "varnhold-messages/QX/IChannelX.h"

using namespace HostileTest;
using TestSupport::AllocationCounting;

namespace {

// The most a reader may allocate ahead of the bytes that arrived.
constexpr std::size_t ReadAhead = QX::IChannelX::ReadChunkSize;
static_assert(ReadAhead == Varnhold::Commons::DataBuffer<unsigned char>::ReadChunkSize);
// Room for what raising the exception takes (the exception object and its texts).
constexpr std::size_t ExceptionAllowance = 2048;

constexpr unsigned int HostileCounts[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u};

// A counted field: the bytes before its count, and the bytes after it, which a count of `fitting` makes a
// complete payload.
struct Field {
    const char* typeName;
    const char* field;
    const char* before;
    const char* after;
    unsigned int fitting;
};

const Field Fields[] = {
    {"string", "text", "", "61 62 63", 3},
    {"boolean-list", "flags", "", "01 00 01", 3},
    {"error", "text", "00 00 00 05", "61 62 63", 3},
    {"authentication-request", "username", "", "61 6C 69 63 65 00 00 00 00", 5},
    {"authentication-request", "ticket", "00 00 00 05 61 6C 69 63 65", "00 FF 10", 3},
    {"authentication-result", "user id", "", "75", 1},
    {"service-name", "name", "", "61", 1},
    {"service-description", "name", "", "61 00 00 00 01 00 00 00 02 00 00 00 03", 1},
    {"service-name-list", "entities", "", "00 00 00 01 61", 1},
    {"service-name-list", "entry name", "00 00 00 01", "62 63", 2},
    {"service-description-list", "entities", "", "00 00 00 01 61 00 00 00 01 00 00 00 02 00 00 00 03", 1},
    {"service-description-list", "entry name", "00 00 00 01", "61 00 00 00 01 00 00 00 00 00 00 00 00", 1},
    {"multipart", "parts", "", "00 00 00 05 61 2F 62 2B 63 00 00 00 01 01", 1},
    {"multipart", "content type", "00 00 00 01", "61 2F 62 00 00 00 01 01", 3},
    {"multipart", "part content", "00 00 00 01 00 00 00 03 61 2F 62", "01 02 03", 3},
    {"binary", "payload", "", "61 62 63", 3},
};

std::string Payload(const Field& field, unsigned int count) {
    const char prefix[] = {static_cast<char>(count >> 24), static_cast<char>(count >> 16),
                           static_cast<char>(count >> 8), static_cast<char>(count)};
    return Hex(field.before) + std::string(prefix, 4) + Hex(field.after);
}

const Pair& PairOf(const Field& field) {
    return *FindPair(WireFormat::Binary,
                     std::string("application/vnd.kolvenmark.varnhold.") + field.typeName + "+binary");
}

// Decodes the field's payload with `count` into a target that holds the class's sample (a fresh binary
// message), through every kind of input.
void ExpectRefused(const Field& field, unsigned int count) {
    const Pair& pair = PairOf(field);
    const std::string payload = Payload(field, count);
    SCOPED_TRACE(std::string(field.typeName) + " " + field.field + " " + ToHex(payload));
    for (const InputKind& kind : InputKinds()) {
        SCOPED_TRACE(kind.name);
        const auto input = kind.open(payload);
        const auto target = pair.keepsTargetOnFailure ? pair.makeSample() : pair.makeTarget();
        const std::string before = Snapshot(pair, *target);
        Outcome outcome;
        std::size_t allocated = 0;
        {
            AllocationCounting counting;
            outcome = TryDecode(pair.Codec(), *input, *target);
            allocated = counting.GetBytes();
        }
        EXPECT_EQ(outcome.name, "IOException") << outcome.message;
        EXPECT_LE(allocated, payload.size() + ReadAhead + ExceptionAllowance);
        if (pair.keepsTargetOnFailure) {
            EXPECT_EQ(Snapshot(pair, *target), before);
        }
    }
}

}  // namespace

TEST(HostileCountTest, FittingCountsDecode) {
    for (const Field& field : Fields) {
        SCOPED_TRACE(std::string(field.typeName) + " " + field.field);
        const auto target = PairOf(field).makeTarget();
        const Outcome outcome = TryDecode(PairOf(field), Payload(field, field.fitting), *target);
        EXPECT_TRUE(outcome.decoded) << outcome.Summary();
    }
}

TEST(HostileCountTest, HostileCountsFailWithoutReservingTheAnnouncedSize) {
    for (const Field& field : Fields) {
        for (unsigned int count : HostileCounts) {
            ExpectRefused(field, count);
        }
    }
}

TEST(HostileCountTest, CountingSeesWhatTheBuffersAllocate) {
    // The control of the bound above: a buffer's bytes, which come from realloc, are counted.
    AllocationCounting counting;
    Bytes buffer;
    buffer.SetSize(100000);
    counting.Stop();
    EXPECT_GE(counting.GetBytes(), 100000u);
    EXPECT_GE(counting.GetLargest(), 100000u);
}
