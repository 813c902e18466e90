// JsonMessageDecoderContext: holds the JSON value that an entity or a container payload is read from.
//
// The value is shared with the parsed tree; it lives as long as either holds it.
#pragma once

#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/Ref.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT JsonMessageDecoderContext final {
public:
    explicit JsonMessageDecoderContext(const QX::Ref<JSON::Value, QX::Counter>& value) : value_(value) {}
    JsonMessageDecoderContext(const JsonMessageDecoderContext&) = default;
    JsonMessageDecoderContext(JsonMessageDecoderContext&&) noexcept = default;
    ~JsonMessageDecoderContext() = default;

    const QX::Ref<JSON::Value, QX::Counter>& GetValue() const noexcept { return value_; }

private:
    QX::Ref<JSON::Value, QX::Counter> value_;
};

}  // namespace Varnhold::Server::Communication::Messages
