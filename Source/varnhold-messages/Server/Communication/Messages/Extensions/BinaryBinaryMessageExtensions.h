// The extensions of BinaryMessage, binary format only: the payload size as an unsigned 32-bit number in
// network byte order, then the payload bytes as they are.
//
// The encoder streams the content's input channel to the output in blocks; the decoder streams the input
// into the content's output channel (after SetContentSize with the announced size). A payload that falls
// short of its size is an error in both directions, never a silent success:
// - encoding a content that yields fewer bytes than its size raises QX::IOException (-7003): before anything
//   is written when the content's input channel reports too few bytes available, otherwise as soon as the
//   content's bytes end (the size prefix and the bytes copied until then have been written);
// - decoding an input that ends before the announced size raises QX::IOException (-7003); the content holds
//   the bytes that arrived.
// A content that cannot be read (encoding) or written (decoding) raises MessageCodecException (-7003)
// before anything is read or written.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ExtensionDeclarations.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

VARNHOLD_ENCODER_EXTENSION(BinaryBinaryMessageEncoderExtension)
VARNHOLD_DECODER_EXTENSION(BinaryBinaryMessageDecoderExtension)

}  // namespace Varnhold::Server::Communication::Messages::Extensions
