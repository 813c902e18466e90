// SpareStorage<T>: a value of T that a decoder fills and then swaps with the message's own, so that a
// failed decode leaves the message as it was. Each thread keeps one spare value per type: what the message
// gives up in the swap (its array, the storage of its strings) becomes the spare that the next decode on
// the thread fills in place, so that decoding messages of the same shape again allocates nothing.
//
// The spares of a thread sit in one table of the thread's, reached through one thread-local pointer (a
// thread-local per type would cost a call into the loader's TLS lookup on every decode). A decode that runs
// while the thread's spare is in use (a channel whose Read decodes a message of the same type), after the
// table was destroyed at the thread's end, or for a type beyond the table's size, gets a value of its own
// instead. A spare list
// longer than SpareEntries is freed rather than kept, so that a thread holds no more than a bounded list per
// type after a large message.
//
//   SpareStorage<List> spare;
//   DecodeInto(spare.Get());                 // may stop half way: the spare is scratch
//   message.GetValue().Swap(spare.Get());
//   spare.Trim();
#pragma once

#include <optional>

#include "varnhold-messages/QX/Export.h"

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
    // The most entries of a list that a thread keeps as its spare.
    static constexpr unsigned int SpareEntries = 1024;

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

    // Frees the spare when it is a list longer than SpareEntries.
    void Trim() noexcept {
        if constexpr (requires(const T& value) { value.GetSize(); }) {
            if (value_->GetSize() > SpareEntries) {
                T().Swap(*value_);
            }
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

    Slot* slot_;
    std::optional<T> own_;
    T* value_;
};

}  // namespace Varnhold::Server::Communication::Messages
