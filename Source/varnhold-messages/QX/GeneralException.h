// QX::GeneralException: the common base of the library's exception classes.
#pragma once

#include "varnhold-messages/QX/QXException.h"

namespace QX {

class VARNHOLD_EXPORT GeneralException : public virtual QXException {
    QX_EXCEPTION_CLASS_BODY(GeneralException, -7003)
};

}  // namespace QX
