// The binary and JSON extensions of ErrorMessage.
//
// Binary: the code as an unsigned 32-bit number, then the text as a typed-channel string.
// JSON: {"error-message":"...","error-code":5}; other members are ignored when decoding.
// Decoders read both fields before they store them: a failed decode leaves the message as it was.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ExtensionDeclarations.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

VARNHOLD_ENCODER_EXTENSION(BinaryErrorMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(BinaryErrorMessageDecoderExtension)
// Failures of the JSON library become MessageCodecException "Failed to encode error message." and "Failed to
// decode error message."; a document that is not an object raises QX::NullReferenceException "Null
// reference.".
VARNHOLD_ENCODER_EXTENSION(JsonErrorMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(JsonErrorMessageDecoderExtension)

}  // namespace Varnhold::Server::Communication::Messages::Extensions
