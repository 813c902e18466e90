// JsonForm<MessageT>: how varnhold-msg shows a message of class MessageT to a person, and reads it back.
//
// `decode` prints a message's JSON form and `encode` reads one, so the two commands meet in the same text
// whatever the wire format, and `decode A | encode B` transcodes. For a class with a JSON format the form
// is exactly the document that the library's JSON codec writes and reads (compact). A class whose wire
// formats hold no JSON document gets a specialisation below the primary template:
//   - TimeMessage travels in binary only; its form is {"value": N}.
//   - BinaryMessage carries opaque bytes and is shown as those bytes: IsJson is false, so that --pretty
//     leaves the form alone, and Write and Read copy the bytes.
// The trait also makes the empty message that a payload or a form is read into, for the classes that
// cannot be default-constructed.
//
//   QX::MemoryOBinaryChannel text;
//   JsonForm<BooleanMessage>::Write(BooleanMessage(true), text);   // {"value":true}
#pragma once

#include <memory>

#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"

namespace VarnholdMsg {

namespace Messages = Varnhold::Server::Communication::Messages;

// The library's JSON codec, made once.
const Messages::MessageCodec& GetJsonCodec();

template <class MessageT>
struct JsonForm {
    // Whether the form is a JSON document, which --pretty may indent.
    static constexpr bool IsJson = true;

    // A new message to read a payload or a form into.
    static std::unique_ptr<Messages::Message> Create() { return std::make_unique<MessageT>(); }

    // Writes the form of `message` to `output`. Throws what the JSON codec throws: MessageCodecException
    // (-7003) "Failed to encode message: '<class>': message encoder extension is not found." for a class
    // without a JSON format, or the encoder's own exception. `output` may hold part of the form then.
    static void Write(const Messages::Message& message, QX::OBinaryChannel& output) {
        GetJsonCodec().Encode(output, message);
    }
    // Reads the form from `input` (all of it) into `message`. Throws what the JSON codec's decoder throws,
    // typically MessageCodecException (-7003) with the JSON failure as its cause; `message` is then as
    // the decoder leaves it.
    static void Read(QX::IBinaryChannel& input, Messages::Message& message) {
        GetJsonCodec().Decode(input, message);
    }
};

template <>
struct JsonForm<Messages::TimeMessage> {
    static constexpr bool IsJson = true;

    static std::unique_ptr<Messages::Message> Create() { return std::make_unique<Messages::TimeMessage>(); }

    // Writes {"value":N}. Throws JSON::JSONException (-7003) only if the writer fails.
    static void Write(const Messages::Message& message, QX::OBinaryChannel& output);
    // Reads {"value": N} with N an integer from -2147483648 to 2147483647; other members are ignored, as
    // the JSON codecs ignore them. Throws MessageCodecException (-7003) "Failed to decode time message."
    // whose cause is a JSON::JSONException (-7003): the parser's for a malformed document, or "The document
    // is not an object.", "Mandatory member 'value' is missing.", "Member 'value' is not a number.",
    // "Member 'value' is not an integer.", "Member 'value' is out of range for a time.". `message` is
    // unchanged after a failure.
    static void Read(QX::IBinaryChannel& input, Messages::Message& message);
};

template <>
struct JsonForm<Messages::BinaryMessage> {
    static constexpr bool IsJson = false;

    // A message over an empty byte-buffer content, which the decoder fills.
    static std::unique_ptr<Messages::Message> Create();
    // Copies the bytes of the message's content to `output`. Throws QX::UnsupportedOperationException
    // (-7003) for a content that cannot be read, and QX::IOException (-7003) "Failed to read binary message
    // content: N bytes expected, M received." when the content yields fewer bytes than its size; `output`
    // may then hold part of the bytes.
    static void Write(const Messages::Message& message, QX::OBinaryChannel& output);
    // Takes every byte of `input` as the message's content (a new byte-buffer content). Throws
    // QX::IllegalArgumentException (-50) "Invalid size: a buffer holds at most 4294967295 bytes." for more
    // bytes than a content holds; `message` is unchanged after a failure.
    static void Read(QX::IBinaryChannel& input, Messages::Message& message);
};

}  // namespace VarnholdMsg
