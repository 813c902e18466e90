// BinaryMessageDecoderContext: holds the typed channel that an entity is read from, for the entity and
// data-container serialisers.
//
// The context borrows the object; the caller keeps it alive while the context is used.
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IChannelX.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT BinaryMessageDecoderContext final {
public:
    explicit BinaryMessageDecoderContext(QX::IChannelX& target) noexcept : target_(&target) {}
    BinaryMessageDecoderContext(const BinaryMessageDecoderContext&) noexcept = default;
    BinaryMessageDecoderContext& operator=(const BinaryMessageDecoderContext&) noexcept = default;
    BinaryMessageDecoderContext& operator=(BinaryMessageDecoderContext&&) noexcept = default;

    QX::IChannelX& GetInputChannel() const noexcept { return *target_; }

private:
    QX::IChannelX* target_;
};

}  // namespace Varnhold::Server::Communication::Messages
