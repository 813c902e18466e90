// The per-thread table of spare storage (SpareStorage.h).
#include <atomic>
#include <memory>

#include "varnhold-messages/Server/Communication/Messages/SpareStorage.h"

namespace Varnhold::Server::Communication::Messages::Detail {
namespace {

// Plain thread-local values of the initial-exec model, a load relative to the thread pointer instead of a
// call on every decode (they are a few bytes, well within what the loader reserves for libraries loaded
// later). The owner destroys the table when the thread ends; a decode after that (from another
// thread-local's destructor) finds no table and uses storage of its own.
[[gnu::tls_model("initial-exec")]] thread_local SpareSlots* threadSlots = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool threadSlotsEnded = false;

struct SpareSlotsOwner {
    std::unique_ptr<SpareSlots> slots;
    ~SpareSlotsOwner() {
        if (slots != nullptr) {
            for (unsigned int i = 0; i < SpareSlots::Count; ++i) {
                if (slots->values[i] != nullptr) {
                    slots->destroy[i](slots->values[i]);
                }
            }
        }
        threadSlots = nullptr;
        threadSlotsEnded = true;
    }
};
thread_local SpareSlotsOwner threadSlotsOwner;

std::atomic<unsigned int> nextIndex{0};

}  // namespace

SpareSlots* GetThreadSpareSlots() {
    if (threadSlots == nullptr && !threadSlotsEnded) {
        threadSlotsOwner.slots = std::make_unique<SpareSlots>();
        threadSlots = threadSlotsOwner.slots.get();
    }
    return threadSlots;
}

unsigned int TakeSpareIndex() noexcept {
    // Only a number is handed out; what it indexes is the caller's thread's own.
    return nextIndex.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace Varnhold::Server::Communication::Messages::Detail
