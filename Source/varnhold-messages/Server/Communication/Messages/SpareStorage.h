// SpareStorage<T>: a value of T that a decoder fills and then swaps with the message's own, so that a
// failed decode leaves the message as it was. Each thread keeps one spare value per type: what the message
// gives up in the swap (its array, the storage of its strings) becomes the spare that the next decode on
// the thread fills in place, so that decoding messages of the same shape again allocates nothing.
//
// A decode that runs while the thread's spare is in use (a channel whose Read decodes a message of the same
// type), or after the thread's spare was destroyed at its end, gets a value of its own instead. A spare list
// longer than SpareEntries is freed rather than kept, so that a thread holds no more than a bounded list per
// type after a large message.
//
//   SpareStorage<List> spare;
//   DecodeInto(spare.Get());                 // may stop half way: the spare is scratch
//   message.GetValue().Swap(spare.Get());
//   spare.Trim();
#pragma once

#include <optional>

namespace Varnhold::Server::Communication::Messages {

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
        ~Slot() { Ended() = true; }
    };
    // Whether the thread's slot is gone: a decode that runs later, from another thread-local's
    // destructor, gets a value of its own.
    static bool& Ended() noexcept {
        constinit thread_local bool ended = false;
        return ended;
    }
    static Slot* ThreadSlot() {
        if (Ended()) {
            return nullptr;
        }
        thread_local Slot slot;
        return &slot;
    }

    Slot* slot_;
    std::optional<T> own_;
    T* value_;
};

}  // namespace Varnhold::Server::Communication::Messages
