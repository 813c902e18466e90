// BinaryMessageIBinaryChannelContent: a binary message payload of a fixed size still to be read from a
// caller's input channel; readable only.
//
// The content reads at most `size` bytes from the channel, which it borrows: the caller keeps the channel
// alive while the content is used, and the content never closes it.
//
//   QX::FileIBinaryChannel file("payload.bin");
//   auto content = QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(file, fileSize);
#pragma once

#include "varnhold-messages/Server/Communication/Messages/BinaryMessageContent.h"

namespace Varnhold::Server::Communication::Messages {

class BinaryMessageIBinaryChannelContentImpl;

class VARNHOLD_EXPORT BinaryMessageIBinaryChannelContent final : public BinaryMessageContent {
public:
    BinaryMessageIBinaryChannelContent(QX::IBinaryChannel& channel, unsigned int size);
    BinaryMessageIBinaryChannelContent(const BinaryMessageIBinaryChannelContent&) = delete;
    BinaryMessageIBinaryChannelContent& operator=(const BinaryMessageIBinaryChannelContent&) = delete;
    ~BinaryMessageIBinaryChannelContent() override;

    // QX::UnsupportedOperationException (-7003) "Operation is not supported: 'GetContentOutputChannel'.".
    QX::OBinaryChannel& GetContentOutputChannel() override;
    // Reads answer what the caller's channel gives, up to the size in all; 0 once the size is reached or the
    // caller's channel ends. After Close, reads and Available raise QX::IOException (-7003) "Input channel is
    // closed.". Available answers the bytes still owed up to the size.
    QX::IBinaryChannel& GetContentInputChannel() override;
    // QX::UnsupportedOperationException (-7003) "Operation is not supported: 'SetContentSize'.".
    void SetContentSize(unsigned int size) override;
    unsigned int GetContentSize() const override;
    bool IsWritable() const override { return false; }
    bool IsReadable() const override { return true; }

private:
    BinaryMessageIBinaryChannelContentImpl* impl_;  // owned
};

}  // namespace Varnhold::Server::Communication::Messages
