// Helpers of the hostile-input tests: decoding that reports what happened instead of throwing, a
// comparable snapshot of a decode target, hex input and the ways of feeding bytes to a decoder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HostileChannels.h"
#include "Support/DecodeOutcome.h"
#include "Support/Hex.h"
#include "Support/SampleCatalogue.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

namespace HostileTest {

using Outcome = TestSupport::DecodeOutcome;
using TestSupport::TryDecode;

inline Outcome TryDecode(const Pair& pair, std::string_view bytes, Messages::Message& target) {
    QX::MemoryIBinaryChannel input(bytes);
    return TryDecode(pair.Codec(), input, target);
}

// The bytes a binary message's byte-buffer content holds, read without consuming the content.
inline std::string ContentBytes(const Messages::Message& message) {
    const auto& binary = static_cast<const Messages::BinaryMessage&>(message);
    const auto content = binary.GetContent().DynamicCast<Messages::BinaryMessageByteBufferContent>();
    return std::string(content->GetData().ToStringView());
}

// What a target holds, comparable by value: its encoding, or for a binary message its content's bytes
// (encoding would consume them).
inline std::string Snapshot(const Pair& pair, const Messages::Message& message) {
    if (!pair.keepsTargetOnFailure) {
        return ContentBytes(message);
    }
    return Encode(pair.Codec(), message);
}

inline std::string SampleEncoding(const Pair& pair) {
    return Encode(pair.Codec(), *pair.makeSample());
}

using TestSupport::Hex;
using TestSupport::ToHex;

// One way of feeding bytes to a decoder; the channel may borrow the bytes, which must outlive it.
struct InputKind {
    const char* name;
    std::function<std::unique_ptr<QX::IBinaryChannel>(std::string_view)> open;
};

// The memory channel serves every read from its window; the stand-ins hand out one byte per read, with
// and without a window, so the readers' paths for values that have not fully arrived are taken too.
inline const std::vector<InputKind>& InputKinds() {
    static const std::vector<InputKind> kinds = {
        {"memory",
         [](std::string_view bytes) -> std::unique_ptr<QX::IBinaryChannel> {
             return std::make_unique<QX::MemoryIBinaryChannel>(bytes);
         }},
        {"one byte per read",
         [](std::string_view bytes) -> std::unique_ptr<QX::IBinaryChannel> {
             return std::make_unique<ShortReadChannel>(std::string(bytes), std::vector<unsigned int>{1},
                                                       false);
         }},
        {"one byte per window",
         [](std::string_view bytes) -> std::unique_ptr<QX::IBinaryChannel> {
             return std::make_unique<ShortReadChannel>(std::string(bytes), std::vector<unsigned int>{1},
                                                       true);
         }},
    };
    return kinds;
}

}  // namespace HostileTest
