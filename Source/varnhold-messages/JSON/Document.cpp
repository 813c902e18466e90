// The memory of parsed trees (JSON::Detail::Document) and the references that nodes hand out.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "varnhold-messages/JSON/Detail/Tree.h"

namespace JSON {
namespace Detail {
namespace {

// Later blocks are never smaller than this, so a tree that outgrows its first block chains few blocks.
constexpr std::size_t MinimumGrowth = 4096;

template <class T>
constexpr bool IsPlainNode = std::is_trivially_destructible_v<T> && alignof(T) <= 8;
static_assert(IsPlainNode<NullValue> && IsPlainNode<BoolValue> && IsPlainNode<NumberValue> &&
                  IsPlainNode<StringValue> && IsPlainNode<ArrayValue> && IsPlainNode<ObjectValue> &&
                  std::is_trivially_destructible_v<TreeAccess::Member>,
              "tree memory is released without visiting the nodes");

// A thread keeps the memory of one small tree once it is released, so that a thread decoding small
// messages one after another takes no allocation for their trees. Small trees all get a first block of
// this size so that any of them fits the kept memory.
constexpr std::size_t RecycledBlockSize = 2048;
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

Document* Document::Create(std::size_t firstBlockSize) {
    static_assert(sizeof(Document) % Alignment == 0);
    if (firstBlockSize <= RecycledBlockSize) {
        firstBlockSize = RecycledBlockSize;
        if (void* memory = std::exchange(recycledMemory, nullptr)) {
            char* raw = static_cast<char*>(memory);
            return ::new (raw) Document(raw + sizeof(Document), firstBlockSize);
        }
    }
    char* raw = static_cast<char*>(::operator new(sizeof(Document) + firstBlockSize));
    return ::new (raw) Document(raw + sizeof(Document), firstBlockSize);
}

void Document::Grow(std::size_t size) {
    const std::size_t blockSize = std::max({size, lastBlockSize_ * 2, MinimumGrowth});
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + blockSize));
    block->next = blocks_;
    blocks_ = block;
    lastBlockSize_ = blockSize;
    low_ = reinterpret_cast<char*>(block + 1);
    high_ = low_ + blockSize;
}

void Document::Dispose() noexcept {
    Block* block = blocks_;
    while (block != nullptr) {
        Block* next = block->next;
        ::operator delete(block);
        block = next;
    }
    const bool recyclable = firstBlockSize_ == RecycledBlockSize;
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

}  // namespace Detail

QX::Ref<Value, QX::Counter> Value::MakeReference(const Value* value) const noexcept {
    document_->Acquire();
    return QX::Ref<Value, QX::Counter>::Adopt(document_, const_cast<Value*>(value));
}

}  // namespace JSON
