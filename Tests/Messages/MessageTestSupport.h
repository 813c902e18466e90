// Helpers shared by the message tests: codecs, encoding to bytes, decoding from bytes, hex literals, byte
// buffers, reading a channel to its end, capturing an exception to look at its text, code and cause, and
// checking a table of refused JSON decodes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include "Support/Catch.h"
#include "Support/Hex.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace MessageTest {

namespace Messages = Varnhold::Server::Communication::Messages;

inline const Messages::MessageCodec& Binary() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    return *codec;
}

inline const Messages::MessageCodec& Json() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return *codec;
}

inline std::string Encode(const Messages::MessageCodec& codec, const Messages::Message& message) {
    QX::MemoryOBinaryChannel output;
    codec.Encode(output, message);
    return output.ToString();
}

// Decodes `bytes` into `message` and checks that the decoder read all of them.
inline void Decode(const Messages::MessageCodec& codec, std::string_view bytes, Messages::Message& message) {
    QX::MemoryIBinaryChannel input(bytes);
    codec.Decode(input, message);
    EXPECT_EQ(input.GetPosition(), bytes.size()) << "the decoder left bytes unread";
}

// Makes a message of class M from the arguments, for tables of cases.
using Factory = std::function<std::unique_ptr<Messages::Message>()>;
template <class M, class... A>
Factory Make(A... arguments) {
    return [=] { return std::unique_ptr<Messages::Message>(new M(arguments...)); };
}

// Two messages are the same when they are of one class and their encodings are equal in every format that
// the class has.
inline bool Same(const Messages::Message& left, const Messages::Message& right) {
    if (typeid(left) != typeid(right)) {
        return false;
    }
    for (const Messages::MessageCodec* codec : {&Binary(), &Json()}) {
        std::string encoded;
        try {
            encoded = Encode(*codec, left);
        } catch (const Messages::MessageCodecException&) {
            continue;  // the class has no such format
        }
        if (encoded != Encode(*codec, right)) {
            return false;
        }
    }
    return true;
}

using TestSupport::Hex;

using TestSupport::Catch;
using TestSupport::Failure;

// Checks a captured failure: raised, of the class `name`, with `text` and `code`.
inline void ExpectFailure(const Failure& failure, const char* name, const std::string& text, int code) {
    EXPECT_TRUE(failure.raised);
    EXPECT_EQ(failure.name, name);
    EXPECT_EQ(failure.message, text);
    EXPECT_EQ(failure.code, code);
}

// A JSON document that a decoder refuses: the message it is decoded into, and the class and text of the
// exception that the decode raises; a row whose class is empty is a control that must decode.
struct RefusedJson {
    const char* name;
    Factory target;
    std::string document;
    const char* exception;
    const char* text;
};

// Decodes each row's document into a new target made by the row's factory and checks what was raised. A
// MessageCodecException has the code -7003 and the decoder's failure as its cause; a NullReferenceException
// (-50) is raised as it is, without a cause. A refused decode leaves its target as it was made.
inline void ExpectJsonRefusals(std::span<const RefusedJson> cases) {
    for (const RefusedJson& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = c.target();
        const Failure failure = Catch([&] { Decode(Json(), c.document, *target); });
        EXPECT_EQ(failure.name, c.exception);
        EXPECT_EQ(failure.message, c.text);
        if (failure.name == "MessageCodecException") {
            EXPECT_EQ(failure.code, -7003);
            EXPECT_FALSE(failure.cause.empty()) << "the decoder's failure is the cause";
        } else if (failure.name == "NullReferenceException") {
            EXPECT_EQ(failure.code, -50);
            EXPECT_TRUE(failure.cause.empty()) << "a null reference is not wrapped";
        }
        if (*c.exception != '\0') {
            EXPECT_TRUE(Same(*target, *c.target())) << "a refused decode changed the target";
        }
    }
}

inline Varnhold::Commons::DataBuffer<unsigned char> ToBytes(std::string_view text) {
    return Varnhold::Commons::DataBuffer<unsigned char>(reinterpret_cast<const unsigned char*>(text.data()),
                                                        static_cast<unsigned int>(text.size()));
}

inline std::string ToText(const Varnhold::Commons::DataBuffer<unsigned char>& bytes) {
    return std::string(bytes.ToStringView());
}

// Everything `channel` hands out until it reports the end.
inline std::string ReadAll(QX::IBinaryChannel& channel) {
    std::string bytes;
    char buffer[64];
    while (const unsigned int count = channel.Read(buffer, sizeof buffer, 0)) {
        bytes.append(buffer, count);
    }
    return bytes;
}

}  // namespace MessageTest
