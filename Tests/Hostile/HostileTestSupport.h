// Helpers of the hostile-input tests: decoding that reports what happened instead of throwing, a
// comparable snapshot of a decode target, hex input and the ways of feeding bytes to a decoder.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Support/Hex.h"
#include "HostileChannels.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"
#include "SampleCatalogue.h"

namespace HostileTest {

// What a decode did: success, or the class name, text and code of the QX exception it raised and its
// cause's text. Other exceptions propagate.
struct Outcome {
    bool decoded = false;
    std::string exception;
    std::string message;
    int code = 0;
    std::string cause;
};

inline Outcome TryDecode(const Messages::MessageCodec& codec, QX::IBinaryChannel& input,
                         Messages::Message& target) {
    Outcome outcome;
    try {
        codec.Decode(input, target);
        outcome.decoded = true;
    } catch (const QXException& e) {
        outcome.exception = e.GetName();
        outcome.message = e.GetMessage().ToStdString();
        outcome.code = e.GetErrorCode();
        if (e.GetCause() != nullptr) {
            outcome.cause = e.GetCause()->GetMessage().ToStdString();
        }
    }
    return outcome;
}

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

inline std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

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
