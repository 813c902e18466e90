// JsonMessageEncoderContext: holds the JSON writer that is writing the document, for the entity and
// data-container serialisers.
//
// The context borrows the object; the caller keeps it alive while the context is used.
#pragma once

#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/Export.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT JsonMessageEncoderContext final {
public:
    explicit JsonMessageEncoderContext(JSON::SAJWriter& target) noexcept : target_(&target) {}
    JsonMessageEncoderContext(const JsonMessageEncoderContext&) noexcept = default;
    JsonMessageEncoderContext& operator=(const JsonMessageEncoderContext&) noexcept = default;
    JsonMessageEncoderContext& operator=(JsonMessageEncoderContext&&) noexcept = default;

    JSON::SAJWriter& GetWriter() const noexcept { return *target_; }

private:
    JSON::SAJWriter* target_;
};

}  // namespace Varnhold::Server::Communication::Messages
