// StringMessage: a message that carries a text.
//
//   StringMessage message(QX::UniString("text"));
//   message.SetValue(QX::UniString("other"));
#pragma once

#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

// Declares that ValueMessage<QX::UniString> is instantiated elsewhere, so files that include this
// header do not instantiate it again.
extern template class ValueMessage<QX::UniString>;

// Adds no members: the text is stored and accessed through ValueMessage<QX::UniString>.
class VARNHOLD_EXPORT StringMessage final : public ValueMessage<QX::UniString> {
public:
    StringMessage();
    explicit StringMessage(const QX::UniString& value);
    StringMessage(const StringMessage& other);
    StringMessage& operator=(const StringMessage& other);
    ~StringMessage() override;
};

}  // namespace Varnhold::Server::Communication::Messages
