// TestSupport::TryDecode: a decode that reports what happened instead of throwing, for tests and fuzz
// targets that feed decoders hostile input.
//
//   const TestSupport::DecodeOutcome outcome = TestSupport::TryDecode(codec, input, message);
//   EXPECT_FALSE(outcome.decoded) << outcome.Summary();
#pragma once

#include <string>

#include "Support/Catch.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"

namespace TestSupport {

// What a decode did: success, or the QX exception it raised (class name, text, code, cause's text). Other
// exceptions propagate.
struct DecodeOutcome : Failure {
    bool decoded = false;

    // "decoded", or the exception's class name and text; outcomes that differ only in code or cause read
    // the same.
    std::string Summary() const { return decoded ? std::string("decoded") : name + ": " + message; }
};

inline DecodeOutcome TryDecode(const Varnhold::Server::Communication::Messages::MessageCodec& codec,
                               QX::IBinaryChannel& input,
                               Varnhold::Server::Communication::Messages::Message& target) {
    DecodeOutcome outcome;
    static_cast<Failure&>(outcome) = Catch([&] { codec.Decode(input, target); });
    outcome.decoded = !outcome.raised;
    return outcome;
}

}  // namespace TestSupport
