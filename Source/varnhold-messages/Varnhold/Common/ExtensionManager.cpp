#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "varnhold-messages/Varnhold/Common/Detail/ConcurrentTable.h"
#include "varnhold-messages/Varnhold/Common/Extensible.h"

namespace Varnhold::Common {
namespace {

using Detail::ConcurrentTable;

struct KeyEntry {
    std::size_t hash;
    QX::UniString text;
    std::uint32_t id;
};

// The class and the extension are the public record that FindRegistration answers; like the rest of the
// entry they are set when it is made and never changed.
struct RegistrationEntry : ExtensionRegistration {
    std::size_t hash;
    std::uint32_t keyId;
    QX::RefControl<QX::AtomicCounter>* control;  // the count of the manager's reference to the extension
};

std::size_t HashText(std::string_view text) noexcept {
    return std::hash<std::string_view>()(text);
}

std::size_t Mix(std::size_t value, std::uint32_t keyId) noexcept {
    std::uint64_t x =
        static_cast<std::uint64_t>(value) ^ (static_cast<std::uint64_t>(keyId) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return static_cast<std::size_t>(x);
}

std::size_t HashByAddress(const std::type_info& type, std::uint32_t keyId) noexcept {
    return Mix(reinterpret_cast<std::uintptr_t>(&type), keyId);
}

// The same class may have more than one type_info object (one per module that emits it); they share the
// name, which type_info's hash_code and operator== go by.
std::size_t HashByName(const std::type_info& type, std::uint32_t keyId) noexcept {
    return Mix(type.hash_code(), keyId);
}

}  // namespace

struct ExtensionManager::State {
    mutable std::mutex lock;
    ConcurrentTable<KeyEntry> keys;
    ConcurrentTable<RegistrationEntry> byAddress;
    ConcurrentTable<RegistrationEntry> byName;
    std::deque<KeyEntry> keyEntries;
    std::deque<RegistrationEntry> registrationEntries;
    std::deque<RegistrationEntry> aliasEntries;
    std::vector<QX::Ref<Extension, QX::AtomicCounter>> extensions;
    std::atomic<std::size_t> count{0};
    // Refused registrations, kept for GetRefusedCount and EnumerateRefused.
    std::vector<std::pair<const std::type_info*, QX::UniString>> refused;
    std::atomic<std::size_t> refusedCount{0};

    // The caller holds the lock.
    bool Refuse(const std::type_info& type, const QX::UniString& key) {
        refused.emplace_back(&type, key);
        refusedCount.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    const KeyEntry* FindKey(std::string_view text) const noexcept {
        return keys.Find(HashText(text),
                         [&](const KeyEntry& entry) { return entry.text.ToStringView() == text; });
    }
};

ExtensionManager& ExtensionManager::GetInstance() {
    // Never destroyed: static objects of other libraries may still look extensions up while the process
    // exits, after this library's statics are gone.
    static ExtensionManager* const instance = new ExtensionManager();
    return *instance;
}

ExtensionManager::ExtensionManager() : state_(std::make_unique<State>()) {}

ExtensionManager::~ExtensionManager() = default;

bool ExtensionManager::Register(ExtensionRegistrator& registrator) {
    return registrator.Register(*this);
}

bool ExtensionManager::Register(const std::type_info& type, const QX::UniString& key,
                                const QX::Ref<Extension, QX::AtomicCounter>& extension,
                                bool answeredByRegistry) {
    State& state = *state_;
    std::lock_guard<std::mutex> guard(state.lock);
    if (extension.IsNull()) {
        return state.Refuse(type, key);
    }
    const KeyEntry* keyEntry = state.FindKey(key.ToStringView());
    if (keyEntry == nullptr) {
        const auto id = static_cast<std::uint32_t>(state.keyEntries.size());
        keyEntry = &state.keyEntries.emplace_back(KeyEntry{HashText(key.ToStringView()), key, id});
        state.keys.Insert(keyEntry);
    }
    const std::uint32_t keyId = keyEntry->id;
    const std::size_t nameHash = HashByName(type, keyId);
    const RegistrationEntry* existing = state.byName.Find(nameHash, [&](const RegistrationEntry& entry) {
        return entry.keyId == keyId && *entry.type == type;
    });
    if (existing != nullptr) {
        return state.Refuse(type, key);
    }
    state.extensions.push_back(extension);
    RegistrationEntry& byAddress =
        state.registrationEntries.emplace_back(RegistrationEntry{{&type, extension.Get(), answeredByRegistry},
                                                                 HashByAddress(type, keyId),
                                                                 keyId,
                                                                 extension.GetControl()});
    RegistrationEntry& byName = state.registrationEntries.emplace_back(RegistrationEntry{
        {&type, extension.Get(), answeredByRegistry}, nameHash, keyId, extension.GetControl()});
    state.byAddress.Insert(&byAddress);
    state.byName.Insert(&byName);
    state.count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

ExtensionKey ExtensionManager::FindKey(std::string_view text) const noexcept {
    const KeyEntry* entry = state_->FindKey(text);
    return entry != nullptr ? ExtensionKey(&entry->text, entry->id) : ExtensionKey();
}

Extension* ExtensionManager::Find(const std::type_info& type, const ExtensionKey& key) const noexcept {
    const void* entry = FindEntry(type, key);
    return entry != nullptr ? static_cast<const RegistrationEntry*>(entry)->extension : nullptr;
}

const ExtensionRegistration* ExtensionManager::FindRegistration(const std::type_info& type,
                                                                const ExtensionKey& key) const noexcept {
    return static_cast<const RegistrationEntry*>(FindEntry(type, key));
}

const void* ExtensionManager::FindEntry(const std::type_info& type, const ExtensionKey& key) const noexcept {
    if (!key.IsValid()) {
        return nullptr;
    }
    const std::uint32_t keyId = key.GetId();
    State& state = *state_;
    const RegistrationEntry* entry =
        state.byAddress.Find(HashByAddress(type, keyId), [&](const RegistrationEntry& candidate) {
            return candidate.type == &type && candidate.keyId == keyId;
        });
    if (entry != nullptr) {
        return entry;
    }
    entry = state.byName.Find(HashByName(type, keyId), [&](const RegistrationEntry& candidate) {
        return candidate.keyId == keyId && *candidate.type == type;
    });
    if (entry == nullptr) {
        return nullptr;
    }
    // A second type_info object of a registered class: remember its address so the next lookup is fast.
    try {
        std::lock_guard<std::mutex> guard(state.lock);
        const std::size_t hash = HashByAddress(type, keyId);
        if (state.byAddress.Find(hash, [&](const RegistrationEntry& candidate) {
                return candidate.type == &type && candidate.keyId == keyId;
            }) == nullptr) {
            state.byAddress.Insert(&state.aliasEntries.emplace_back(RegistrationEntry{
                {&type, entry->extension, entry->answeredByRegistry}, hash, keyId, entry->control}));
        }
    } catch (...) {
        // Remembering is an optimisation only.
    }
    return entry;
}

QX::Ref<Extension, QX::AtomicCounter> ExtensionManager::GetExtension(const std::type_info& type,
                                                                     std::string_view key) const {
    const auto* entry = static_cast<const RegistrationEntry*>(FindEntry(type, FindKey(key)));
    if (entry == nullptr) {
        return QX::Ref<Extension, QX::AtomicCounter>();
    }
    entry->control->Acquire();
    return QX::Ref<Extension, QX::AtomicCounter>::Adopt(entry->control, entry->extension);
}

std::size_t ExtensionManager::GetCount() const noexcept {
    return state_->count.load(std::memory_order_relaxed);
}

void ExtensionManager::Enumerate(
    const std::function<void(const std::type_info&, const QX::UniString&,
                             const QX::Ref<Extension, QX::AtomicCounter>&)>& visitor) const {
    struct Item {
        const std::type_info* type;
        const QX::UniString* key;
        QX::Ref<Extension, QX::AtomicCounter> extension;
    };
    std::vector<Item> items;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        const auto& entries = state_->registrationEntries;
        for (std::size_t i = 0; i < entries.size(); i += 2) {
            items.push_back(
                Item{entries[i].type, &state_->keyEntries[entries[i].keyId].text, state_->extensions[i / 2]});
        }
    }
    for (const Item& item : items) {
        visitor(*item.type, *item.key, item.extension);
    }
}

std::size_t ExtensionManager::GetRefusedCount() const noexcept {
    return state_->refusedCount.load(std::memory_order_relaxed);
}

void ExtensionManager::EnumerateRefused(
    const std::function<void(const std::type_info&, const QX::UniString&)>& visitor) const {
    std::vector<std::pair<const std::type_info*, QX::UniString>> refused;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        refused = state_->refused;
    }
    for (const auto& [type, key] : refused) {
        visitor(*type, key);
    }
}

Extension::~Extension() = default;

ExtensionRegistrator::~ExtensionRegistrator() = default;

Extensible::~Extensible() = default;

QX::Ref<Extension, QX::AtomicCounter> Extensible::GetExtension(const char* key) const {
    if (key == nullptr) {
        return QX::Ref<Extension, QX::AtomicCounter>();
    }
    return ExtensionManager::GetInstance().GetExtension(typeid(*this), key);
}

QX::Ref<Extension, QX::AtomicCounter> Extensible::GetExtension(const QX::UniString& key) const {
    return ExtensionManager::GetInstance().GetExtension(typeid(*this), key.ToStringView());
}

QX::Ref<Extension, QX::AtomicCounter> Extensible::GetExtension(const std::type_info& kind) const {
    return ExtensionManager::GetInstance().GetExtension(typeid(*this), kind.name());
}

Extension* Extensible::FindExtension(const ExtensionKey& key) const noexcept {
    return ExtensionManager::GetInstance().Find(typeid(*this), key);
}

const QX::UniString& ExtensionKey::GetText() const noexcept {
    static const QX::UniString empty;
    return text_ != nullptr ? *text_ : empty;
}

}  // namespace Varnhold::Common
