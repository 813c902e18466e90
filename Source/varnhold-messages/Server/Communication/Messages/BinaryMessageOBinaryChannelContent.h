// BinaryMessageOBinaryChannelContent: a binary message payload passed straight on to a caller's output
// channel; writable only.
//
// Decoding into it forwards the payload to the caller's channel, with the announced size as the limit. The
// channel is borrowed; only a flush reaches it, never a close.
//
//   QX::FileOBinaryChannel file("payload.bin");
//   BinaryMessage message(QX::MakeRef<BinaryMessageOBinaryChannelContent, QX::Counter>(file));
//   codec->Decode(input, message);
#pragma once

#include "varnhold-messages/Server/Communication/Messages/BinaryMessageContent.h"

namespace Varnhold::Server::Communication::Messages {

class BinaryMessageOBinaryChannelContentImpl;

class VARNHOLD_EXPORT BinaryMessageOBinaryChannelContent final : public BinaryMessageContent {
public:
    explicit BinaryMessageOBinaryChannelContent(QX::OBinaryChannel& channel);
    BinaryMessageOBinaryChannelContent(const BinaryMessageOBinaryChannelContent&) = delete;
    BinaryMessageOBinaryChannelContent& operator=(const BinaryMessageOBinaryChannelContent&) = delete;
    ~BinaryMessageOBinaryChannelContent() override;

    // Writes pass to the caller's channel; beyond the size they fail with QX::IOException (-7003) "Content
    // written exceeds content size." and nothing is written. After Close, writes and flushes raise
    // QX::IOException (-7003) "Output channel is closed.".
    QX::OBinaryChannel& GetContentOutputChannel() override;
    // QX::UnsupportedOperationException (-7003) "Operation is not supported: 'GetContentInputChannel'.".
    QX::IBinaryChannel& GetContentInputChannel() override;
    void SetContentSize(unsigned int size) override;
    // The size last set; 0 until then.
    unsigned int GetContentSize() const override;
    bool IsWritable() const override { return true; }
    bool IsReadable() const override { return false; }

private:
    BinaryMessageOBinaryChannelContentImpl* impl_;  // owned
};

}  // namespace Varnhold::Server::Communication::Messages
