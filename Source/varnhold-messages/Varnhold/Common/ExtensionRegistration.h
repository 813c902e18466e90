// Varnhold::Common::ExtensionRegistration: one registration of the extension manager, a class together
// with the extension registered for it under one key, as ExtensionManager::FindRegistration answers it.
//
// The manager makes the record before any lookup can find it and never changes or frees it afterwards (the
// manager lives until the process ends). A caller may keep a pointer to a record and hand it to other
// threads: stored with a release store and loaded with an acquire load, the pointer carries the complete
// record with it, so the class, the extension and the flag are always read as they were registered.
//
//   const auto* registration = manager.FindRegistration(typeid(message), key);
//   if (registration != nullptr && *registration->type == typeid(message)) { use(registration->extension); }
#pragma once

#include <typeinfo>

namespace Varnhold::Common {

class Extension;

struct ExtensionRegistration {
    // The class, as the type_info object it was registered with. A class may have more than one type_info
    // object (one per module that emits it): compare with ==, which goes by the class's name.
    const std::type_info* const type;
    // The extension, owned by the manager; never null.
    Extension* const extension;
    // Whether objects of exactly this class answer Extensible::GetExtension with the registry's own lookup
    // (the class overrides none of it), as its registrator knew at compile time. When true, the registry's
    // answer is the object's answer, and a caller may use `extension` without asking the object; when
    // false, or not known, the caller asks the object.
    const bool answeredByRegistry;
};

}  // namespace Varnhold::Common
