// MessageEncoderExtension: the kind of extension that writes one message class in one format.
#pragma once

#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageEncoderExtension : public MessageExtension {
public:
    ~MessageEncoderExtension() override;

    // Writes the whole encoding of `message` to `channel`. The message is taken to be of the class the
    // extension is registered for (the codec guarantees it). What was written before a failure stays written.
    virtual void Encode(QX::OBinaryChannel& channel, const Message& message) const = 0;

protected:
    MessageEncoderExtension() noexcept = default;
    MessageEncoderExtension(const MessageEncoderExtension&) noexcept = default;
    MessageEncoderExtension& operator=(const MessageEncoderExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
