// MessageDecoderExtension: the kind of extension that reads one message class in one format.
#pragma once

#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageDecoderExtension : public MessageExtension {
public:
    ~MessageDecoderExtension() override;

    // Reads one encoding from `channel` and stores it into `message`, which the caller constructed and which
    // is taken to be of the class the extension is registered for (the codec guarantees it).
    virtual void Decode(QX::IBinaryChannel& channel, Message& message) const = 0;

protected:
    MessageDecoderExtension() noexcept = default;
    MessageDecoderExtension(const MessageDecoderExtension&) noexcept = default;
    MessageDecoderExtension& operator=(const MessageDecoderExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
