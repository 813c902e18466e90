// The memory of parsed trees (JSON::Detail::Document).
#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "varnhold-messages/JSON/Detail/Tree.h"

namespace JSON::Detail {
namespace {

static_assert(std::is_trivially_destructible_v<TreeAccess::Member> && sizeof(TreeAccess::Member) == 32,
              "tree memory is released without visiting the nodes");

// A thread keeps the memory of one released tree of up to RecycledBlockLimit bytes, the largest it has
// seen, so that a thread decoding messages one after another takes no allocation for their trees. Blocks
// are at least MinimumBlockSize, so that the small trees of most messages fit any kept block.
constexpr std::size_t MinimumBlockSize = 4096;
constexpr std::size_t RecycledBlockLimit = 256 * 1024;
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
[[gnu::tls_model("initial-exec")]] thread_local std::size_t recycledSize = 0;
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
    if (blockSize <= RecycledBlockLimit) {
        blockSize = std::max(blockSize, MinimumBlockSize);
        if (recycledMemory != nullptr && recycledSize >= blockSize) {
            char* raw = static_cast<char*>(std::exchange(recycledMemory, nullptr));
            return ::new (raw) Document(raw + sizeof(Document), recycledSize);
        }
    }
    char* raw = static_cast<char*>(::operator new(sizeof(Document) + blockSize));
    return ::new (raw) Document(raw + sizeof(Document), blockSize);
}

void Document::Dispose() noexcept {
    const std::size_t size = blockSize_;
    this->~Document();
    // Kept when nothing is, or in place of a smaller kept block (which is freed).
    if (Recycling && size <= RecycledBlockLimit && !recyclingEnded &&
        (recycledMemory == nullptr || recycledSize < size)) {
        if (!keeperInPlace) {
            static_cast<void>(&recycledMemoryKeeper);  // makes the thread free the memory when it ends
            keeperInPlace = true;
        }
        ::operator delete(recycledMemory);
        recycledMemory = this;
        recycledSize = size;
        return;
    }
    ::operator delete(static_cast<void*>(this));
}

}  // namespace JSON::Detail
