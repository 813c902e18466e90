// QX::IOException: a channel failed: input ended early, a file could not be read or written, or the bytes
// read are malformed. Error code -7003 unless given otherwise.
#pragma once

#include "varnhold-messages/QX/GeneralException.h"

namespace QX {

class VARNHOLD_EXPORT IOException : public virtual GeneralException {
    QX_EXCEPTION_CLASS(IOException, GeneralException, -7003)
};

}  // namespace QX
