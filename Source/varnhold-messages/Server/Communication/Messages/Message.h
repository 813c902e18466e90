// Message: the base of every message of the request/response channel.
//
// A message knows nothing of its wire forms. For each pair (message class, format) three stateless
// extensions, registered when the library loads, give the content type, the encoder and the decoder; a
// MessageCodec finds them through the message's Extensible base. Concrete messages are value classes.
//
//   auto codec = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
//   codec->Encode(channel, BooleanMessage(true));
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/Varnhold/Common/Extensible.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT Message : public Varnhold::Common::Extensible {
public:
    ~Message() override;

protected:
    Message() noexcept;
    Message(const Message& other) noexcept;
    Message& operator=(const Message& other) noexcept;
};

}  // namespace Varnhold::Server::Communication::Messages
