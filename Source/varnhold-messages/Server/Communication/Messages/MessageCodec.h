// MessageCodec: turns messages into bytes and back in one format.
//
// A codec is bound to a format id. Each call asks the message, through its GetExtension by key, for the
// extension of the wanted kind and the codec's format (the one registered for the message's dynamic class,
// unless the class answers its extensions itself), and hands the work to it. Codecs are immutable and may
// be shared by threads; obtain one from MessageCodecFactory.
//
//   auto codec = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
//   QX::MemoryOBinaryChannel output;
//   codec->Encode(output, BooleanMessage(true));
//   QX::UniString contentType = codec->GetContentType(message);  // "...boolean+binary"
//
// Every operation raises MessageCodecException (-7003) when no extension of its kind is registered for
// the message's class and the codec's format; nothing is then read or written. Whatever an extension
// raises passes through unchanged: what was written stays written, and a message being decoded may be
// left as the extension leaves it (most decoders leave it unchanged).
#pragma once

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageCodec {
public:
    virtual ~MessageCodec();

    // The content type of `message`'s class in this format. MessageCodecException "Failed to get content
    // type of message: '<class>': message content type extension is not found." when there is none.
    virtual QX::UniString GetContentType(const Message& message) const = 0;

    // Writes `message` to `channel`. MessageCodecException "Failed to encode message: '<class>': message
    // encoder extension is not found." when there is no encoder.
    virtual void Encode(QX::OBinaryChannel& channel, const Message& message) const = 0;
    // The same through a counted reference. QX::IllegalArgumentException (-50) "Invalid output channel:
    // channel is null." for a null reference, before anything is looked up.
    virtual void Encode(const QX::Ref<QX::OBinaryChannel, QX::AtomicCounter>& channel,
                        const Message& message) const;

    // Reads one encoding from `channel` into `message`. MessageCodecException "Failed to decode message:
    // '<class>': message decoder extension is not found." when there is no decoder.
    virtual void Decode(QX::IBinaryChannel& channel, Message& message) const = 0;
    // The same through a counted reference. QX::IllegalArgumentException (-50) "Invalid input channel:
    // channel is null." for a null reference, before anything is looked up.
    virtual void Decode(const QX::Ref<QX::IBinaryChannel, QX::AtomicCounter>& channel,
                        Message& message) const;

protected:
    MessageCodec() noexcept = default;
    MessageCodec(const MessageCodec&) noexcept = default;
    MessageCodec& operator=(const MessageCodec&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
