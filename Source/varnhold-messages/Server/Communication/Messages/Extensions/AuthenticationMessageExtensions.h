// The binary and JSON extensions of AuthenticationRequestMessage and AuthenticationResultMessage.
//
// Binary request: the user name as a typed-channel string, the ticket's size as an unsigned 32-bit number,
// then the ticket's bytes. Binary result: the user id as a typed-channel string.
// JSON request: {"username":"alice","ticket":"<standard Base64>"}; JSON result: {"user-id":"user-17"}.
//
// The request decoders check the user name and the ticket before they store either, so a refused decode
// leaves the message as it was. The binary decoder stores the ticket that the payload carries, an empty one
// included; the JSON decoder refuses an empty ticket ("Invalid ticket: ticket is empty.") and a ticket that
// is not valid Base64 (MessageCodecException "Failed to decode authentication request message." with a
// cause that says why). Validation failures of the messages (QX::IllegalArgumentException) and documents that
// are not objects (QX::NullReferenceException) pass unwrapped.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ExtensionDeclarations.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

VARNHOLD_ENCODER_EXTENSION(BinaryAuthenticationRequestMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(BinaryAuthenticationRequestMessageDecoderExtension)
VARNHOLD_ENCODER_EXTENSION(JsonAuthenticationRequestMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(JsonAuthenticationRequestMessageDecoderExtension)
VARNHOLD_ENCODER_EXTENSION(BinaryAuthenticationResultMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(BinaryAuthenticationResultMessageDecoderExtension)
VARNHOLD_ENCODER_EXTENSION(JsonAuthenticationResultMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(JsonAuthenticationResultMessageDecoderExtension)

}  // namespace Varnhold::Server::Communication::Messages::Extensions
