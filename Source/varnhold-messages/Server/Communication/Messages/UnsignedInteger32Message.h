// UnsignedInteger32Message: a message that carries an unsigned 32-bit number.
//
//   UnsignedInteger32Message message(7);
//   message.SetValue(4294967295u);
#pragma once

#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

extern template class ValueMessage<unsigned int>;

class VARNHOLD_EXPORT UnsignedInteger32Message final : public ValueMessage<unsigned int> {
public:
    explicit UnsignedInteger32Message(unsigned int value = 0);
    UnsignedInteger32Message(const UnsignedInteger32Message& other);
    UnsignedInteger32Message& operator=(const UnsignedInteger32Message& other);
    ~UnsignedInteger32Message() override;
};

}  // namespace Varnhold::Server::Communication::Messages
