// MessageExtension: the base of the three kinds of message extensions.
//
// Each kind gives one operation for one (message class, format) pair: MessageContentTypeExtension the
// content type, MessageEncoderExtension the encoder and MessageDecoderExtension the decoder. Concrete
// extensions derive from exactly one kind, hold no data and are shared by every thread.
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/Varnhold/Common/Extension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageExtension : public Varnhold::Common::Extension {
public:
    ~MessageExtension() override;

protected:
    MessageExtension() noexcept = default;
    MessageExtension(const MessageExtension&) noexcept = default;
    MessageExtension& operator=(const MessageExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
