// JsonForm<Shape>: how varnhold-msg shows a message to a person, and reads it back, for each MessageShape
// of the library's catalogue.
//
// `decode` prints a message's JSON form and `encode` reads one, so the two commands meet in the same text
// whatever the wire format, and `decode A | encode B` transcodes. The shape comes with the catalogue entry
// of the message's class (the row of MessageCatalogue.def):
//   - Document and Multipart: the form is exactly the document that the library's JSON codec writes and
//     reads (compact);
//   - Value: a value message without a JSON format (TimeMessage), shown as {"value": N};
//   - Bytes: a BinaryMessage carries opaque bytes and is shown as those bytes: IsJson is false, so that
//     --pretty leaves the form alone, and Write and Read copy the bytes.
//
//   QX::MemoryOBinaryChannel text;
//   JsonForm<MessageShape::Document>::Write(BooleanMessage(true), text);   // {"value":true}
#pragma once

#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"

namespace VarnholdMsg {

namespace Messages = Varnhold::Server::Communication::Messages;

// The library's JSON codec, made once.
const Messages::MessageCodec& GetJsonCodec();

template <Messages::MessageShape Shape>
struct JsonForm;

template <>
struct JsonForm<Messages::MessageShape::Document> {
    // Whether the form is a JSON document, which --pretty may indent.
    static constexpr bool IsJson = true;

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

// A multipart's form is its JSON document; `decode --expand` shows its parts as well (Commands::Expand).
template <>
struct JsonForm<Messages::MessageShape::Multipart> : JsonForm<Messages::MessageShape::Document> {};

template <>
struct JsonForm<Messages::MessageShape::Value> {
    static constexpr bool IsJson = true;

    // Writes {"value":N} for a message of one 32-bit signed value (a ValueMessage<int>). Throws
    // JSON::JSONException (-7003) only if the writer fails, and MessageCodecException (-7003) "Failed to
    // write JSON form: '<class>' holds no 32-bit signed value." for a message of another value type.
    static void Write(const Messages::Message& message, QX::OBinaryChannel& output);
    // Reads {"value": N} with N an integer from -2147483648 to 2147483647; other members are ignored, as
    // the JSON codecs ignore them. Throws MessageCodecException (-7003) "Failed to decode <type> message."
    // (the type name of the class's content type, such as "time") whose cause is a JSON::JSONException
    // (-7003): the parser's for a malformed document, or "The document is not an object.", "Mandatory
    // member 'value' is missing.", "Member 'value' is not a number.", "Member 'value' is not an integer.",
    // "Member 'value' is out of range for a <type>.". `message` is unchanged after a failure.
    static void Read(QX::IBinaryChannel& input, Messages::Message& message);
};

template <>
struct JsonForm<Messages::MessageShape::Bytes> {
    static constexpr bool IsJson = false;

    // Copies the bytes of the BinaryMessage's content to `output`. Throws QX::UnsupportedOperationException
    // (-7003) for a content that cannot be read, and QX::IOException (-7003) "Failed to read binary message
    // content: N bytes expected, M received." when the content yields fewer bytes than its size; `output`
    // may then hold part of the bytes.
    static void Write(const Messages::Message& message, QX::OBinaryChannel& output);
    // Takes every byte of `input` as the BinaryMessage's content (a new byte-buffer content). Throws
    // QX::IllegalArgumentException (-50) "Invalid size: a buffer holds at most 4294967295 bytes." for more
    // bytes than a content holds; `message` is unchanged after a failure.
    static void Read(QX::IBinaryChannel& input, Messages::Message& message);
};

}  // namespace VarnholdMsg
