// What the fuzz targets share: the trap that reports a violated property, and the properties of decoding
// one payload as one (message class, format) pair of the catalogue.
//
// A property that fails prints what broke and traps, so libFuzzer keeps the input as a crash. Exceptions
// outside the QX family are not caught: libFuzzer reports them as crashes too.
//
//   Fuzz::CheckPayload(*HostileTest::PairsOf(HostileTest::WireFormat::Binary)[0], payload);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "KnownFaults.h"
#include "Support/DecodeOutcome.h"
#include "Support/SampleCatalogue.h"
#include "Support/ShortReadChannel.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"

namespace Fuzz {

namespace Messages = HostileTest::Messages;
using HostileTest::Pair;

[[noreturn]] inline void Violated(const char* property, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz: property violated: %s\n", property);
    if (!detail.empty()) {
        std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::fflush(stderr);
    __builtin_trap();
}

inline void Require(bool condition, const char* property, std::string_view detail = {}) {
    if (!condition) {
        Violated(property, detail);
    }
}

// What a decode did; two outcomes are the same when their summaries (success, or the QX exception's class
// name and text) are.
using Outcome = TestSupport::DecodeOutcome;
using TestSupport::TryDecode;

inline Outcome TryDecode(const Messages::MessageCodec& codec, std::string_view bytes,
                         Messages::Message& target) {
    QX::MemoryIBinaryChannel input(bytes);
    return TryDecode(codec, input, target);
}

// The encoding of a message that was decoded; an encoder that refuses what its decoder accepted breaks a
// property.
inline std::string EncodeDecoded(const Messages::MessageCodec& codec, const Messages::Message& message) {
    try {
        return HostileTest::Encode(codec, message);
    } catch (const QXException& e) {
        Violated("a decoded message does not encode", e.GetMessage().ToStringView());
    }
}

// The bytes a binary message's byte-buffer content holds, read without consuming them.
inline std::string_view ContentBytes(const Messages::Message& message) {
    const auto& content = static_cast<const Messages::BinaryMessage&>(message).GetContent();
    return static_cast<const Messages::BinaryMessageByteBufferContent&>(*content).GetData().ToStringView();
}

// The properties of decoding `payload` as `pair`:
// - a failed decode leaves the target as the decoder promises (unchanged, or for a binary message exactly
//   the payload bytes that arrived);
// - one byte per read, with or without a window, gives the same outcome as the payload in memory;
// - a decoded message encodes, its encoding decodes again, and the second encoding equals the first;
// - decoding into a target that held the class's sample gives the same message as into a fresh target.
inline void CheckPayload(const Pair& pair, std::string_view payload) {
    const Messages::MessageCodec& codec = pair.Codec();
    const auto target = pair.makeTarget();
    const std::string before =
        pair.keepsTargetOnFailure ? HostileTest::Encode(codec, *target) : std::string();
    const Outcome outcome = TryDecode(codec, payload, *target);

    for (const bool windowed : {false, true}) {
        TestSupport::ShortReadChannel input(std::string(payload), {1}, windowed);
        const auto other = pair.makeTarget();
        Require(TryDecode(codec, input, *other).Summary() == outcome.Summary(),
                "one byte per read changes the outcome", pair.className);
        if (outcome.decoded && pair.keepsTargetOnFailure) {
            Require(HostileTest::Encode(codec, *other) == HostileTest::Encode(codec, *target),
                    "one byte per read changes the message", pair.className);
        }
    }

    if (!outcome.decoded) {
        if (pair.keepsTargetOnFailure) {
            Require(HostileTest::Encode(codec, *target) == before, "a failed decode changed the target",
                    pair.className);
        } else {
            // Once the size has arrived, the payload ended early: the content holds all that followed it.
            const std::string_view arrived = payload.size() < 4 ? std::string_view() : payload.substr(4);
            Require(ContentBytes(*target) == arrived,
                    "a failed binary decode holds other bytes than arrived");
        }
        return;
    }

    const std::string first = EncodeDecoded(codec, *target);
    const auto again = pair.makeTarget();
    const Outcome second = TryDecode(codec, first, *again);
    Require(second.decoded, "the encoding of a decoded message does not decode", second.Summary());
    Require(EncodeDecoded(codec, *again) == first, "the second encoding differs from the first",
            pair.className);

    if (pair.keepsTargetOnFailure) {
        const auto filled = pair.makeSample();
        Require(TryDecode(codec, payload, *filled).decoded, "decoding into a filled target fails",
                pair.className);
        Require(EncodeDecoded(codec, *filled) == first, "decoding into a filled target keeps old state",
                pair.className);
    }
}

}  // namespace Fuzz
