/*
 * Defines the throw that DataBuffer's size checks call, and emits the buffer's code for both byte
 * types.
 */
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

#include "varnhold-messages/QX/IllegalArgumentException.h"

namespace Varnhold::Commons {

void ThrowBufferTooLarge() {
    QX_THROW(QX::IllegalArgumentException, "Varnhold/Commons/DataBuffer",
             "Invalid size: a buffer holds at most 4294967295 bytes.");
}

// Explicit instantiations put the exported template's code for both allowed byte types into this
// library.
template class DataBuffer<unsigned char>;
template class DataBuffer<char>;

}  // namespace Varnhold::Commons
