// SpareStorage<T>: a value of T that a decoder fills and then swaps with the message's own, so that a
// failed decode leaves the message as it was. Each thread keeps one spare value per type: what the message
// gives up in the swap (its array, the storage of its strings) becomes the spare that the next decode on
// the thread fills in place, so that decoding messages of the same shape again allocates nothing.
//
// The spares of a thread sit in one table of the thread's, reached through one thread-local pointer (a
// thread-local per type would cost a call into the loader's TLS lookup on every decode). A decode that runs
// while the thread's spare is in use (a channel whose Read decodes a message of the same type), after the
// table was destroyed at the thread's end, or for a type beyond the table's size, gets a value of its own
// instead. Trim frees a spare that a large message left (a list longer than SpareEntries, a text or a byte
// buffer above SpareBytes), so that a thread keeps a bounded amount per type.
//
//   SpareStorage<List>().FillAndSwap(message.GetValue(), [&](List& spare) {
//       DecodeInto(spare);  // may stop half way: the spare is scratch
//   });
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Varnhold::Server::Communication::Messages {

namespace Detail {

// The spare values of the calling thread, one slot per type, each with the function that destroys it.
struct SpareSlots {
    static constexpr unsigned int Count = 64;
    void* values[Count] = {};
    void (*destroy[Count])(void*) = {};
};
// The calling thread's table, made on first use; null once the thread's end has destroyed it.
[[nodiscard]] VARNHOLD_EXPORT SpareSlots* GetThreadSpareSlots();
// A new slot number, one per type that asks (SpareSlots::Count and beyond get no slot).
[[nodiscard]] VARNHOLD_EXPORT unsigned int TakeSpareIndex() noexcept;

}  // namespace Detail

template <class T>
class SpareStorage final {
public:
    // The most entries of a list, and the most bytes of a text or a byte buffer, that a thread keeps as its
    // spare.
    static constexpr unsigned int SpareEntries = 1024;
    static constexpr std::size_t SpareBytes = 64 * 1024;

    SpareStorage() : slot_(ThreadSlot()) {
        if (slot_ == nullptr || slot_->busy) {
            value_ = &own_.emplace();
        } else {
            slot_->busy = true;
            value_ = &slot_->value;
        }
    }
    SpareStorage(const SpareStorage&) = delete;
    SpareStorage& operator=(const SpareStorage&) = delete;
    ~SpareStorage() {
        if (slot_ != nullptr && value_ == &slot_->value) {
            slot_->busy = false;
        }
    }

    T& Get() noexcept { return *value_; }

    // Fills the spare with `fill` and then swaps it with `target`, so that `target` is unchanged when
    // `fill` throws; then trims the spare, which holds what `target` held.
    template <class Fill>
    void FillAndSwap(T& target, Fill&& fill) {
        std::forward<Fill>(fill)(Get());
        target.Swap(Get());
        Trim();
    }

    // Frees the spare when a large message left it (see SpareEntries and SpareBytes).
    void Trim() noexcept {
        if (IsLarge(*value_)) {
            T empty;
            Exchange(empty, *value_);
        }
    }

private:
    struct Slot {
        T value;
        bool busy = false;
    };
    static Slot* ThreadSlot() {
        static const unsigned int index = Detail::TakeSpareIndex();
        Detail::SpareSlots* slots = Detail::GetThreadSpareSlots();
        if (slots == nullptr || index >= Detail::SpareSlots::Count) {
            return nullptr;
        }
        if (slots->values[index] == nullptr) {
            slots->values[index] = new Slot();
            slots->destroy[index] = [](void* slot) { delete static_cast<Slot*>(slot); };
        }
        return static_cast<Slot*>(slots->values[index]);
    }

    template <class Item, unsigned int PageSize>
    static bool IsLarge(const QX::PagedArray<Item, PageSize>& list) noexcept {
        return list.GetSize() > SpareEntries;
    }
    template <class Byte>
    static bool IsLarge(const Varnhold::Commons::DataBuffer<Byte>& bytes) noexcept {
        return bytes.GetCapacity() > SpareBytes;
    }
    static bool IsLarge(const QX::UniString& text) noexcept { return text.GetSize() > SpareBytes; }
    static bool IsLarge(const std::string& text) noexcept { return text.capacity() > SpareBytes; }
    // An entity is as large as the one message it came from.
    template <class Other>
    static bool IsLarge(const Other&) noexcept {
        return false;
    }
    static void Exchange(std::string& left, std::string& right) noexcept { left.swap(right); }
    template <class Other>
    static void Exchange(Other& left, Other& right) noexcept {
        left.Swap(right);
    }

    Slot* slot_;
    std::optional<T> own_;
    T* value_;
};

}  // namespace Varnhold::Server::Communication::Messages
