// MultipartMessageBuilder: encodes messages with a codec into the parts of a new MultipartMessage, each
// part tagged with the codec's content type for its message.
//
// The builder borrows the codec; the caller keeps it alive while the builder is used.
//
//   MultipartMessage multipart = MultipartMessageBuilder(*codec)
//       .AppendMessage(BooleanMessage(true)).AppendMessage(StringMessage(QX::UniString("x"))).Build();
#pragma once

#include <memory>

#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MultipartMessageBuilder final {
public:
    explicit MultipartMessageBuilder(const MessageCodec& codec);
    MultipartMessageBuilder(const MultipartMessageBuilder&) = delete;
    MultipartMessageBuilder& operator=(const MultipartMessageBuilder&) = delete;
    ~MultipartMessageBuilder();

    // Encodes `message` into a new last part: asks the codec for the message's content type, creates the part
    // with it, and lets the codec encode the message into the part's output channel (a caller's codec through
    // its Encode taking a counted channel reference). QX::IllegalArgumentException (-50) "Invalid content
    // type: type is empty." when the codec answers an empty content type, before anything is encoded. The
    // codec's failures pass unchanged. After any failure the builder's message is as it was.
    MultipartMessageBuilder& AppendMessage(const Message& message);
    // Hands over the parts built so far; the builder starts again without parts.
    MultipartMessage Build();

private:
    void EncodeIntoContent(const Message& message, Varnhold::Commons::DataBuffer<unsigned char>& content);

    MultipartMessage message_;
    const MessageCodec& codec_;
    // Where messages are encoded before they become parts; kept between calls unless it grew large.
    std::unique_ptr<QX::MemoryOBinaryChannel> scratch_;
};

}  // namespace Varnhold::Server::Communication::Messages
