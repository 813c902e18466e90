// Varnhold::Common::ExtensionRegistrator: the base of the static objects that register extensions.
//
// A registrator hands itself to ExtensionManager::Register while the library loads; the manager calls its
// Register operation back, which creates the extension and registers it under a class and a key.
#pragma once

#include "varnhold-messages/QX/Export.h"

namespace Varnhold::Common {

class ExtensionManager;

class VARNHOLD_EXPORT ExtensionRegistrator {
public:
    virtual ~ExtensionRegistrator();

    // Creates the extension and registers it with `manager`; answers what the manager's Register answered.
    virtual bool Register(ExtensionManager& manager) = 0;
    // Whether the registration is taken back when the registrator goes; registrations here are permanent.
    virtual bool IsUnregisterable() const { return false; }

protected:
    ExtensionRegistrator() noexcept = default;
    ExtensionRegistrator(const ExtensionRegistrator&) noexcept = default;
    ExtensionRegistrator& operator=(const ExtensionRegistrator&) noexcept = default;
};

}  // namespace Varnhold::Common
