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

    // Encodes `message` into a new last part. The codec's failures pass unchanged, and the part is then not
    // added.
    MultipartMessageBuilder& AppendMessage(const Message& message);
    // Hands over the parts built so far; the builder starts again without parts.
    MultipartMessage Build();

private:
    MultipartMessage message_;
    const MessageCodec& codec_;
    // Where messages are encoded before they become parts; kept between calls unless it grew large.
    std::unique_ptr<QX::MemoryOBinaryChannel> scratch_;
};

}  // namespace Varnhold::Server::Communication::Messages
