// QX::IllegalReferenceException: an index or reference lies outside what exists.
// Error code -50 unless given otherwise.
#pragma once

#include "varnhold-messages/QX/GeneralException.h"

namespace QX {

class VARNHOLD_EXPORT IllegalReferenceException : public virtual GeneralException {
    QX_EXCEPTION_CLASS(IllegalReferenceException, GeneralException, -50)
};

}  // namespace QX
