// QX::UnsupportedOperationException: an object does not support the operation asked of it.
// Error code -7003 unless given otherwise.
#pragma once

#include "varnhold-messages/QX/GeneralException.h"

namespace QX {

class VARNHOLD_EXPORT UnsupportedOperationException : public virtual GeneralException {
    QX_EXCEPTION_CLASS(UnsupportedOperationException, GeneralException, -7003)
};

}  // namespace QX
