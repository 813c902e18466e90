// Tells the codecs of MessageCodecFactory from codecs that callers implement themselves.
//
// A factory codec does not override the operations that take a counted channel reference: MessageCodec's
// own check the reference and go on to the operation that takes the channel itself. So the library may
// call that operation directly, with a channel of its choice over the same bytes, where a caller's codec
// must be called through the counted-reference operations, which it may implement in its own way.
#pragma once

#include <string_view>

#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"

namespace Varnhold::Server::Communication::Messages::Detail {

[[nodiscard]] bool IsFactoryCodec(const MessageCodec& codec) noexcept;

// Whether codec.GetContentType(message) is `contentType`, raising what GetContentType raises. A factory
// codec compares the text its extension keeps, without building a string.
[[nodiscard]] bool HasContentType(const MessageCodec& codec, const Message& message,
                                  std::string_view contentType);

}  // namespace Varnhold::Server::Communication::Messages::Detail
