// Varnhold::Common::ExtensionKey: an extension key interned by the extension manager.
//
// Looking an extension up by text means hashing and comparing the text on every call; an interned key is a
// small number, so callers that look up the same key again and again (a codec does so on every call)
// intern it once: ExtensionManager::GetInstance().FindKey(text). A key that names no registration is
// invalid (IsValid false); it stays invalid even if such a registration appears later, so callers holding
// one ask FindKey again on a miss.
#pragma once

#include <cstdint>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/UniString.h"

namespace Varnhold::Common {

class VARNHOLD_EXPORT ExtensionKey final {
public:
    ExtensionKey() noexcept = default;

    bool IsValid() const noexcept { return text_ != nullptr; }
    // The key's text; the empty text for an invalid key.
    const QX::UniString& GetText() const noexcept;
    std::uint32_t GetId() const noexcept { return id_; }

    bool operator==(const ExtensionKey& other) const noexcept { return text_ == other.text_; }

private:
    friend class ExtensionManager;
    ExtensionKey(const QX::UniString* text, std::uint32_t id) noexcept : text_(text), id_(id) {}

    const QX::UniString* text_ = nullptr;
    std::uint32_t id_ = 0;
};

}  // namespace Varnhold::Common
