// BinaryMessage: an opaque byte payload of up to 2^32 - 1 bytes, streamed from channel to channel.
//
// The message holds a shared content (BinaryMessageContent), never the bytes: the encoder reads the
// content, the decoder writes into it, so a large payload passes through without being held in memory
// unless the caller chose a byte-buffer content. Copies share the content. Binary format only.
//
//   BinaryMessage message(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>());
//   codec->Decode(input, message);   // the content now holds the payload
#pragma once

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageContent.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT BinaryMessage final : public Message {
public:
    // Takes a share of `content`. QX::IllegalArgumentException (-50) "Invalid binary message content: content
    // is null." for a null reference.
    explicit BinaryMessage(const QX::Ref<BinaryMessageContent, QX::Counter>& content);
    BinaryMessage(const BinaryMessage& source);
    BinaryMessage& operator=(const BinaryMessage& source);
    ~BinaryMessage() override;

    QX::Ref<BinaryMessageContent, QX::Counter>& GetContent() noexcept { return content_; }
    const QX::Ref<BinaryMessageContent, QX::Counter>& GetContent() const noexcept { return content_; }
    // QX::IllegalArgumentException (-50) "Invalid binary message content: content is null." for a null
    // reference; the message then keeps its content.
    void SetContent(const QX::Ref<BinaryMessageContent, QX::Counter>& content);

private:
    QX::Ref<BinaryMessageContent, QX::Counter> content_;
};

}  // namespace Varnhold::Server::Communication::Messages
