// QX::IllegalArgumentException: a caller passed an argument that the operation refuses.
// Error code -50 unless given otherwise.
#pragma once

#include "varnhold-messages/QX/GeneralException.h"

namespace QX {

class VARNHOLD_EXPORT IllegalArgumentException : public virtual GeneralException {
    QX_EXCEPTION_CLASS(IllegalArgumentException, GeneralException, -50)
};

}  // namespace QX
