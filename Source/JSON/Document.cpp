// The memory of parsed trees (JSON::Detail::Document) and the references that nodes hand out.
#include <algorithm>
#include <type_traits>

#include "JSON/Detail/Tree.h"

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

}  // namespace

Document* Document::Create(std::size_t firstBlockSize) {
    static_assert(sizeof(Document) % Alignment == 0);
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
    this->~Document();
    ::operator delete(static_cast<void*>(this));
}

}  // namespace Detail

QX::Ref<Value, QX::Counter> Value::MakeReference(const Value* value) const noexcept {
    document_->Acquire();
    return QX::Ref<Value, QX::Counter>::Adopt(document_, const_cast<Value*>(value));
}

}  // namespace JSON
