// BinaryMessageContent: the payload of a BinaryMessage, which the message never holds itself.
//
// A content knows the payload's size and hands out a channel to read the payload from (for encoding) or to
// write it into (for decoding). Positions only grow: reading a content consumes it. Contents are shared
// through QX::Ref<BinaryMessageContent, QX::Counter>, by one thread at a time. The three sources are
// BinaryMessageByteBufferContent (an owned buffer; readable and writable), BinaryMessageIBinaryChannelContent
// (a number of bytes still to come from a caller's channel; readable) and BinaryMessageOBinaryChannelContent
// (passed straight on to a caller's channel; writable).
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT BinaryMessageContent {
public:
    virtual ~BinaryMessageContent();

    // The channel the payload is written into; valid as long as the content lives.
    // QX::UnsupportedOperationException (-7003) when the content is not writable.
    virtual QX::OBinaryChannel& GetContentOutputChannel() = 0;
    // The channel the payload is read from; valid as long as the content lives.
    // QX::UnsupportedOperationException (-7003) when the content is not readable.
    virtual QX::IBinaryChannel& GetContentInputChannel() = 0;
    // Announces the size of the payload about to be written.
    virtual void SetContentSize(unsigned int size) = 0;
    virtual unsigned int GetContentSize() const = 0;
    virtual bool IsWritable() const = 0;
    virtual bool IsReadable() const = 0;

protected:
    BinaryMessageContent() noexcept = default;
    BinaryMessageContent(const BinaryMessageContent&) noexcept = default;
    BinaryMessageContent& operator=(const BinaryMessageContent&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
