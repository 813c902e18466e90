// Helpers shared by the message tests: codecs, encoding to bytes, decoding from bytes, hex literals and
// capturing an exception to look at its text, code and cause.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <string_view>

#include "Support/Hex.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace MessageTest {

namespace Messages = Varnhold::Server::Communication::Messages;

inline const Messages::MessageCodec& Binary() {
    static const auto codec = Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    return *codec;
}

inline const Messages::MessageCodec& Json() {
    static const auto codec = Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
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

// What an operation raised: the exception's class name, text, code and its cause's text (empty if none).
struct Failure {
    std::string name;
    std::string message;
    int code = 0;
    std::string cause;
    bool raised = false;
};

inline Failure Catch(const std::function<void()>& operation) {
    Failure failure;
    try {
        operation();
    } catch (const QXException& e) {
        failure.raised = true;
        failure.name = e.GetName();
        failure.message = e.GetMessage().ToStdString();
        failure.code = e.GetErrorCode();
        if (e.GetCause() != nullptr) {
            failure.cause = e.GetCause()->GetMessage().ToStdString();
        }
    }
    return failure;
}

}  // namespace MessageTest
