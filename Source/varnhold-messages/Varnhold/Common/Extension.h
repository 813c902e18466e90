// Varnhold::Common::Extension: the base of objects that the extension manager holds for a class.
//
// An extension adds behaviour to a class from outside it (the message codecs add a content type, an
// encoder and a decoder per format). Extensions are registered once, live as long as the process and are
// shared by every thread, so they hold no mutable state.
#pragma once

#include "varnhold-messages/QX/Export.h"

namespace Varnhold::Common {

class VARNHOLD_EXPORT Extension {
public:
    virtual ~Extension();

protected:
    Extension() noexcept = default;
    Extension(const Extension&) noexcept = default;
    Extension& operator=(const Extension&) noexcept = default;
};

}  // namespace Varnhold::Common
