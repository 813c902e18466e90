// TimeMessage: a message that carries a signed 32-bit time value; the library attaches no unit to it.
//
//   TimeMessage message(-1);
//   message.SetValue(1700000000);
#pragma once

#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

extern template class ValueMessage<int>;

class VARNHOLD_EXPORT TimeMessage final : public ValueMessage<int> {
public:
    explicit TimeMessage(int value = 0);
    TimeMessage(const TimeMessage& other);
    TimeMessage& operator=(const TimeMessage& other);
    ~TimeMessage() override;
};

}  // namespace Varnhold::Server::Communication::Messages
