// QX::NullReferenceException: a null reference was used ("Null reference.").
// Error code -50 unless given otherwise.
#pragma once

#include "varnhold-messages/QX/GeneralException.h"

namespace QX {

class VARNHOLD_EXPORT NullReferenceException : public virtual GeneralException {
    QX_EXCEPTION_CLASS(NullReferenceException, GeneralException, -50)
};

}  // namespace QX
