// The extensions of MultipartMessage in both formats.
//
// Binary: the part count (u32), then for each part its content type (typed-channel string), its content size
// (u32) and its content bytes. JSON: {"parts":[{"content-type":"...","content":"<standard Base64>"},...]}.
// Decoders build the parts aside and replace the message's parts only when all were read; they never size
// anything from an announced count or length up front. A part with an empty content type raises
// QX::IllegalArgumentException "Invalid content type: type is empty.", unwrapped.
// The binary encoder refuses a parts array holding an empty reference before writing anything
// (QX::NullReferenceException "Null reference."); the JSON encoder leaves such entries out. The JSON decoder
// refuses content text that is not valid Base64 (MessageCodecException "Failed to decode multipart message."
// with a cause that says why).
#pragma once

#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ExtensionDeclarations.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

VARNHOLD_ENCODER_EXTENSION(BinaryMultipartMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(BinaryMultipartMessageDecoderExtension)
VARNHOLD_ENCODER_EXTENSION(JsonMultipartMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(JsonMultipartMessageDecoderExtension)

}  // namespace Varnhold::Server::Communication::Messages::Extensions
