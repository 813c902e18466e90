// Compares a codec's content type for a message with a given text. For the codecs of MessageCodecFactory
// the comparison reads the registered extension's own text, so it builds no string; other codecs are asked
// through GetContentType. Raises what the codec's GetContentType raises when no content type is registered.
#pragma once

#include <string_view>

#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"

namespace Varnhold::Server::Communication::Messages::Detail {

[[nodiscard]] bool HasContentType(const MessageCodec& codec, const Message& message, std::string_view contentType);

}  // namespace Varnhold::Server::Communication::Messages::Detail
