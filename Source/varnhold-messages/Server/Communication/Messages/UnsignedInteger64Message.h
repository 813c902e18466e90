// UnsignedInteger64Message: a message that carries an unsigned 64-bit number.
//
//   UnsignedInteger64Message message(7);
//   message.SetValue(std::uint64_t(1) << 63);
#pragma once

#include <cstdint>

#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace Varnhold::Server::Communication::Messages {

// Declares that ValueMessage<std::uint64_t> is instantiated elsewhere, not in every file that
// includes this header.
extern template class ValueMessage<std::uint64_t>;

class VARNHOLD_EXPORT UnsignedInteger64Message final : public ValueMessage<std::uint64_t> {
public:
    // The value defaults to 0; explicit keeps a bare integer from turning into a message
    // implicitly.
    explicit UnsignedInteger64Message(std::uint64_t value = 0);
    UnsignedInteger64Message(const UnsignedInteger64Message& other);
    UnsignedInteger64Message& operator=(const UnsignedInteger64Message& other);
    ~UnsignedInteger64Message() override;
};

}  // namespace Varnhold::Server::Communication::Messages
