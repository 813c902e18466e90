// BooleanListMessage: a message that carries a list of flags, in order.
//
//   BooleanListMessage message;
//   message.SetValue(QX::PagedArray<bool, 8>{true, false});
#pragma once

#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

extern template class ValueMessage<QX::PagedArray<bool, 8>>;

class VARNHOLD_EXPORT BooleanListMessage final : public ValueMessage<QX::PagedArray<bool, 8>> {
public:
    BooleanListMessage();
    explicit BooleanListMessage(const QX::PagedArray<bool, 8>& value);
    BooleanListMessage(const BooleanListMessage& other);
    BooleanListMessage& operator=(const BooleanListMessage& other);
    ~BooleanListMessage() override;
};

}  // namespace Varnhold::Server::Communication::Messages
