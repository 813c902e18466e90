// The memory of parsed trees (JSON::Detail::Document).
#include <new>
#include <type_traits>
#include <utility>

#include "varnhold-messages/JSON/Detail/Tree.h"

namespace JSON::Detail {
namespace {

static_assert(std::is_trivially_destructible_v<TreeAccess::Member> && sizeof(TreeAccess::Member) == 32,
              "tree memory is released without visiting the nodes");

// A thread keeps the memory of one small tree once it is released, so that a thread decoding small
// messages one after another takes no allocation for their trees. Small trees all get a block of this size
// so that any of them fits the kept memory.
constexpr std::size_t RecycledBlockSize = 4096;
// Under AddressSanitizer every tree gets fresh memory, so that a use after release is still reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Recycling = false;
#else
constexpr bool Recycling = true;
#endif

// Plain thread-local values of the initial-exec model: a load relative to the thread pointer, no call. The
// keeper frees the kept memory when the thread ends; a tree released after that (by another thread-local's
// destructor) is freed at once.
[[gnu::tls_model("initial-exec")]] thread_local void* recycledMemory = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool recyclingEnded = false;
// Whether the keeper is in place; it is reached (and so constructed) only once per thread.
[[gnu::tls_model("initial-exec")]] thread_local bool keeperInPlace = false;

struct RecycledMemoryKeeper {
    ~RecycledMemoryKeeper() {
        ::operator delete(recycledMemory);
        recycledMemory = nullptr;
        recyclingEnded = true;
    }
};
thread_local RecycledMemoryKeeper recycledMemoryKeeper;

}  // namespace

Document* Document::Create(std::size_t blockSize) {
    static_assert(sizeof(Document) % Alignment == 0);
    if (blockSize > MaxBlockSize) {
        throw std::bad_alloc();
    }
    if (blockSize <= RecycledBlockSize) {
        blockSize = RecycledBlockSize;
        if (void* memory = std::exchange(recycledMemory, nullptr)) {
            char* raw = static_cast<char*>(memory);
            return ::new (raw) Document(raw + sizeof(Document), blockSize);
        }
    }
    char* raw = static_cast<char*>(::operator new(sizeof(Document) + blockSize));
    return ::new (raw) Document(raw + sizeof(Document), blockSize);
}

void Document::Dispose() noexcept {
    const bool recyclable = blockSize_ == RecycledBlockSize;
    this->~Document();
    if (Recycling && recyclable && recycledMemory == nullptr && !recyclingEnded) {
        if (!keeperInPlace) {
            static_cast<void>(&recycledMemoryKeeper);  // makes the thread free the memory when it ends
            keeperInPlace = true;
        }
        recycledMemory = this;
        return;
    }
    ::operator delete(static_cast<void*>(this));
}

}  // namespace JSON::Detail
