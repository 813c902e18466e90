// Tells the codecs of MessageCodecFactory from codecs that callers implement themselves.
//
// A factory codec does not override the operations that take a counted channel reference: MessageCodec's
// own check the reference and go on to the operation that takes the channel itself. So the library may
// call that operation directly, with a channel of its choice over the same bytes, where a caller's codec
// must be called through the counted-reference operations, which it may implement in its own way.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"

namespace Varnhold::Server::Communication::Messages::Detail {

[[nodiscard]] bool IsFactoryCodec(const MessageCodec& codec) noexcept;

}  // namespace Varnhold::Server::Communication::Messages::Detail
