// BinaryMessageEncoderContext: holds the typed channel that an entity is written to, for the entity and
// data-container serialisers.
//
// The context borrows the object; the caller keeps it alive while the context is used.
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/OChannelX.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT BinaryMessageEncoderContext final {
public:
    explicit BinaryMessageEncoderContext(QX::OChannelX& target) noexcept : target_(&target) {}
    BinaryMessageEncoderContext(const BinaryMessageEncoderContext&) noexcept = default;
    BinaryMessageEncoderContext& operator=(const BinaryMessageEncoderContext&) noexcept = default;
    BinaryMessageEncoderContext& operator=(BinaryMessageEncoderContext&&) noexcept = default;

    QX::OChannelX& GetOutputChannel() const noexcept { return *target_; }

private:
    QX::OChannelX* target_;
};

}  // namespace Varnhold::Server::Communication::Messages
