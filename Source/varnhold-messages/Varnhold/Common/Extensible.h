// Varnhold::Common::Extensible: the base of classes whose objects find extensions registered for them.
//
// The lookups answer the extension registered for the object's dynamic class (exactly that class, not its
// bases) under a key, or a null reference. FindExtension is the fast form for callers that interned the
// key: no allocation, no change of a shared count.
//
//   QX::Ref<Extension, QX::AtomicCounter> extension = message.GetExtension(QX::UniString("kind+json"));
#pragma once

#include <typeinfo>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Varnhold/Common/Extension.h"
#include "varnhold-messages/Varnhold/Common/ExtensionKey.h"

namespace Varnhold::Common {

class VARNHOLD_EXPORT Extensible {
public:
    virtual ~Extensible();

    // By a zero-terminated UTF-8 key (null finds nothing).
    virtual QX::Ref<Extension, QX::AtomicCounter> GetExtension(const char* key) const;
    virtual QX::Ref<Extension, QX::AtomicCounter> GetExtension(const QX::UniString& key) const;
    // By the key that is the run-time type name (type_info::name()) of `kind`.
    virtual QX::Ref<Extension, QX::AtomicCounter> GetExtension(const std::type_info& kind) const;

    // The extension registered for this object's class under the interned key, or null. The extension
    // lives as long as the process.
    Extension* FindExtension(const ExtensionKey& key) const noexcept;

protected:
    Extensible() noexcept = default;
    Extensible(const Extensible&) noexcept = default;
    Extensible& operator=(const Extensible&) noexcept = default;
};

}  // namespace Varnhold::Common
