// Varnhold::Common::ExtensionManager: the process-wide registry of extensions.
//
// The registry maps (class, key) to one shared extension. Libraries fill it while they load, through
// static ExtensionRegistrator objects; nothing is ever removed. The manager is created on first use (safe
// during static initialisation) and never destroyed, so lookups stay valid while other static objects are
// destroyed at exit. Lookups allocate nothing and share a lock that registrations take alone, so they stay
// correct while another library registers on another thread.
//
//   auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
//   manager.Register(typeid(MyMessage), QX::UniString("kind+json"), extension);
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Varnhold/Common/Extension.h"
#include "varnhold-messages/Varnhold/Common/ExtensionKey.h"
#include "varnhold-messages/Varnhold/Common/ExtensionRegistration.h"
#include "varnhold-messages/Varnhold/Common/ExtensionRegistrator.h"

namespace Varnhold::Common {

class VARNHOLD_EXPORT ExtensionManager final {
public:
    static ExtensionManager& GetInstance();

    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;

    // Calls the registrator's Register with this manager at once; answers its answer.
    bool Register(ExtensionRegistrator& registrator);
    // Registers `extension` for the class `type` under `key`. Answers false, and keeps the registration that
    // exists, when the pair is registered already or `extension` is null; the refusal is kept (see
    // GetRefusedCount), so that a caller that drops the answer does not lose it. `answeredByRegistry` says
    // that objects of exactly the class `type` answer Extensible::GetExtension with this registry's lookup
    // (see ExtensionRegistration); pass true only when the class overrides none of GetExtension.
    bool Register(const std::type_info& type, const QX::UniString& key,
                  const QX::Ref<Extension, QX::AtomicCounter>& extension, bool answeredByRegistry = false);

    // The extension registered for exactly the class `type` under `key`, or a null reference.
    QX::Ref<Extension, QX::AtomicCounter> GetExtension(const std::type_info& type,
                                                       std::string_view key) const;
    // The interned key for `text`, invalid when no registration uses that key.
    ExtensionKey FindKey(std::string_view text) const noexcept;
    // The lookup by interned key: no allocation, no count changed; null when nothing is registered.
    Extension* Find(const std::type_info& type, const ExtensionKey& key) const noexcept;
    // The same lookup answering the registration record, which stays valid and unchanged until the process
    // ends (see ExtensionRegistration); null when nothing is registered. The record's type is the type_info
    // object the class was registered with, which may be another object of the class than `type`.
    const ExtensionRegistration* FindRegistration(const std::type_info& type,
                                                  const ExtensionKey& key) const noexcept;

    // Number of registrations.
    std::size_t GetCount() const noexcept;
    // Calls `visitor` with every registration, in the order they were made.
    void Enumerate(
        const std::function<void(const std::type_info& type, const QX::UniString& key,
                                 const QX::Ref<Extension, QX::AtomicCounter>& extension)>& visitor) const;

    // Number of registrations refused so far (a pair registered already, or a null extension). The library's
    // own registrations are never refused; a refusal is a bug of whoever registered.
    std::size_t GetRefusedCount() const noexcept;
    // Calls `visitor` with the class and key of every refused registration, in the order they were refused.
    void EnumerateRefused(
        const std::function<void(const std::type_info& type, const QX::UniString& key)>& visitor) const;

private:
    struct State;
    ExtensionManager();
    ~ExtensionManager();

    std::unique_ptr<State> state_;
};

}  // namespace Varnhold::Common
