#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "varnhold-messages/Varnhold/Common/Extensible.h"

namespace Varnhold::Common {
namespace {

struct KeyEntry {
    QX::UniString text;
    std::uint32_t id;
};

// The class and the extension are the public record that FindRegistration answers; like the rest of the
// entry they are set when it is made and never changed.
struct RegistrationEntry : ExtensionRegistration {
    std::uint32_t keyId;
    QX::RefControl<QX::AtomicCounter>* control;  // the count of the manager's reference to the extension
};

// A registration's place: the class and the interned key. std::type_index compares and hashes by the
// class's name, so a class that has more than one type_info object (one per module that emits it) finds
// its registrations through any of them.
struct Place {
    std::type_index type;
    std::uint32_t keyId;
    bool operator==(const Place&) const noexcept = default;
};

struct PlaceHash {
    std::size_t operator()(const Place& place) const noexcept {
        return std::hash<std::type_index>()(place.type) ^ (std::size_t(place.keyId) * 0x9E3779B97F4A7C15ull);
    }
};

}  // namespace

// The registry is written while libraries load and rarely afterwards, and read on every lookup; lookups
// share the lock and writers take it alone. Codecs keep the registrations they found (see
// MessageCodecFactory), so the hot paths of encoding and decoding do not come here: a registry that
// lookups read without a lock bought nothing measurable in the benchmark program's workloads (with every
// lookup under an exclusive lock, all of them stayed within noise). Entries live in deques, which never
// move them, so the records handed out stay valid until the process ends.
struct ExtensionManager::State {
    mutable std::shared_mutex lock;
    std::deque<KeyEntry> keyEntries;
    std::unordered_map<std::string_view, const KeyEntry*> keys;  // views of the entries' texts
    std::deque<RegistrationEntry> registrations;                 // in the order they were made
    std::unordered_map<Place, const RegistrationEntry*, PlaceHash> byPlace;
    std::vector<QX::Ref<Extension, QX::AtomicCounter>> extensions;  // the manager's references
    // Refused registrations, kept for GetRefusedCount and EnumerateRefused.
    std::vector<std::pair<const std::type_info*, QX::UniString>> refused;

    // The caller holds the lock.
    bool Refuse(const std::type_info& type, const QX::UniString& key) {
        refused.emplace_back(&type, key);
        return false;
    }

    // The caller holds the lock.
    const KeyEntry* FindKey(std::string_view text) const noexcept {
        const auto found = keys.find(text);
        return found != keys.end() ? found->second : nullptr;
    }

    // The caller holds the lock.
    const RegistrationEntry* Find(const std::type_info& type, const ExtensionKey& key) const noexcept {
        if (!key.IsValid()) {
            return nullptr;
        }
        const auto found = byPlace.find(Place{std::type_index(type), key.GetId()});
        return found != byPlace.end() ? found->second : nullptr;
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
    std::unique_lock<std::shared_mutex> guard(state.lock);
    if (extension.IsNull()) {
        return state.Refuse(type, key);
    }
    const KeyEntry* keyEntry = state.FindKey(key.ToStringView());
    if (keyEntry == nullptr) {
        const auto id = static_cast<std::uint32_t>(state.keyEntries.size());
        keyEntry = &state.keyEntries.emplace_back(KeyEntry{key, id});
        state.keys.emplace(keyEntry->text.ToStringView(), keyEntry);
    }
    const Place place{std::type_index(type), keyEntry->id};
    if (state.byPlace.find(place) != state.byPlace.end()) {
        return state.Refuse(type, key);
    }
    state.extensions.reserve(state.extensions.size() + 1);
    state.byPlace.reserve(state.byPlace.size() + 1);
    const RegistrationEntry& entry = state.registrations.emplace_back(RegistrationEntry{
        {&type, extension.Get(), answeredByRegistry}, keyEntry->id, extension.GetControl()});
    // Nothing below throws: the room was made above.
    state.byPlace.emplace(place, &entry);
    state.extensions.push_back(extension);
    return true;
}

ExtensionKey ExtensionManager::FindKey(std::string_view text) const noexcept {
    std::shared_lock<std::shared_mutex> guard(state_->lock);
    const KeyEntry* entry = state_->FindKey(text);
    return entry != nullptr ? ExtensionKey(&entry->text, entry->id) : ExtensionKey();
}

Extension* ExtensionManager::Find(const std::type_info& type, const ExtensionKey& key) const noexcept {
    const ExtensionRegistration* registration = FindRegistration(type, key);
    return registration != nullptr ? registration->extension : nullptr;
}

const ExtensionRegistration* ExtensionManager::FindRegistration(const std::type_info& type,
                                                                const ExtensionKey& key) const noexcept {
    std::shared_lock<std::shared_mutex> guard(state_->lock);
    return state_->Find(type, key);
}

QX::Ref<Extension, QX::AtomicCounter> ExtensionManager::GetExtension(const std::type_info& type,
                                                                     std::string_view key) const {
    std::shared_lock<std::shared_mutex> guard(state_->lock);
    const KeyEntry* keyEntry = state_->FindKey(key);
    const RegistrationEntry* entry =
        keyEntry != nullptr ? state_->Find(type, ExtensionKey(&keyEntry->text, keyEntry->id)) : nullptr;
    if (entry == nullptr) {
        return QX::Ref<Extension, QX::AtomicCounter>();
    }
    entry->control->Acquire();
    return QX::Ref<Extension, QX::AtomicCounter>::Adopt(entry->control, entry->extension);
}

std::size_t ExtensionManager::GetCount() const noexcept {
    std::shared_lock<std::shared_mutex> guard(state_->lock);
    return state_->registrations.size();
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
        std::shared_lock<std::shared_mutex> guard(state_->lock);
        const auto& entries = state_->registrations;
        items.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            items.push_back(
                Item{entries[i].type, &state_->keyEntries[entries[i].keyId].text, state_->extensions[i]});
        }
    }
    for (const Item& item : items) {
        visitor(*item.type, *item.key, item.extension);
    }
}

std::size_t ExtensionManager::GetRefusedCount() const noexcept {
    std::shared_lock<std::shared_mutex> guard(state_->lock);
    return state_->refused.size();
}

void ExtensionManager::EnumerateRefused(
    const std::function<void(const std::type_info&, const QX::UniString&)>& visitor) const {
    std::vector<std::pair<const std::type_info*, QX::UniString>> refused;
    {
        std::shared_lock<std::shared_mutex> guard(state_->lock);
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
