// BooleanMessage: a message that carries one flag.
//
//   BooleanMessage message(true);
//   message.SetValue(false);
#pragma once

#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

extern template class ValueMessage<bool>;

class VARNHOLD_EXPORT BooleanMessage final : public ValueMessage<bool> {
public:
    explicit BooleanMessage(bool value = false);
    BooleanMessage(const BooleanMessage& other);
    BooleanMessage& operator=(const BooleanMessage& other);
    ~BooleanMessage() override;
};

}  // namespace Varnhold::Server::Communication::Messages
