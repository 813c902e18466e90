// BinaryMessageByteBufferContent: a binary message payload held in an owned byte buffer; readable and
// writable.
//
// Writing fills the buffer from its start up to its size (SetContentSize resizes it); reading hands the
// bytes out from the start. Neither position is ever rewound: a content read once yields nothing the second
// time, and a content filled once takes no second payload.
//
//   auto content = QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>(bytes);
//   codec->Encode(channel, BinaryMessage(content));
#pragma once

#include <string_view>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageContent.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Varnhold::Server::Communication::Messages {

class BinaryMessageByteBufferContentImpl;

class VARNHOLD_EXPORT BinaryMessageByteBufferContent final : public BinaryMessageContent {
public:
    // An empty buffer (size 0).
    BinaryMessageByteBufferContent();
    // A copy of `data`.
    explicit BinaryMessageByteBufferContent(const Varnhold::Commons::DataBuffer<unsigned char>& data);
    BinaryMessageByteBufferContent(const BinaryMessageByteBufferContent&) = delete;
    BinaryMessageByteBufferContent& operator=(const BinaryMessageByteBufferContent&) = delete;
    ~BinaryMessageByteBufferContent() override;

    // Writes fail with QX::IllegalArgumentException (-50) "Invalid buffer: buffer is null." or "Invalid size:
    // size is 0.", and with QX::IOException (-7003) "Content written exceeds content size." beyond the size
    // (nothing is then copied).
    QX::OBinaryChannel& GetContentOutputChannel() override;
    // Reads answer the bytes not read yet, 0 at the end; same argument checks as writes.
    QX::IBinaryChannel& GetContentInputChannel() override;
    // Resizes the buffer; the positions stay where they are.
    void SetContentSize(unsigned int size) override;
    unsigned int GetContentSize() const override;
    bool IsWritable() const override { return true; }
    bool IsReadable() const override { return true; }

    Varnhold::Commons::DataBuffer<unsigned char>& GetData();
    const Varnhold::Commons::DataBuffer<unsigned char>& GetData() const;
    // Replaces the buffer by a copy of `data`; the positions stay where they are.
    void SetData(const Varnhold::Commons::DataBuffer<unsigned char>& data);

    // Reads in place: answers up to `maximum` of the bytes not read yet, without copying them, and counts
    // them as read. The view is valid until the buffer changes. Empty at the end of the content.
    std::string_view ReadInPlace(unsigned int maximum);
    // Takes a payload of `size` bytes from `input` as they arrive, as writing them through the output channel
    // after SetContentSize(size) would, but the buffer grows with the bytes received instead of being sized
    // to `size` up front. Answers the bytes received: fewer than `size` when the input ended first, and the
    // buffer then holds those. QX::IOException (-7003) "Content written exceeds content size." when the
    // content holds a payload already (its write position is not 0).
    unsigned int ReceiveFrom(QX::IBinaryChannel& input, unsigned int size);

private:
    BinaryMessageByteBufferContentImpl* impl_;  // owned
};

}  // namespace Varnhold::Server::Communication::Messages
