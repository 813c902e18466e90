// JSON::Detail: the memory of a parsed tree and the access of the JSON layer to the nodes' insides.
//
// Not part of the library's interface: only the JSON layer's own sources use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/NullValue.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"

namespace JSON::Detail {

// The count and the memory of one tree. Nodes and their member and item arrays are taken from the low end
// of a block, text from the high end, so neither needs padding for the other. The first block is part of
// the document's own allocation; when it is full, further blocks are chained, each at least as large as all
// before. Nodes are trivially destructible: disposing frees the blocks and nothing else, whatever the shape
// of the tree.
class Document final : public QX::RefControl<QX::Counter> {
public:
    // A document with a first block of `firstBlockSize` bytes and a count of 1, owned by the caller.
    static Document* Create(std::size_t firstBlockSize);

    // `size` bytes aligned for any node.
    void* AllocateNodes(std::size_t size) {
        size = (size + Alignment - 1) & ~(Alignment - 1);
        if (size > static_cast<std::size_t>(high_ - low_)) {
            Grow(size);
        }
        void* result = low_;
        low_ += size;
        return result;
    }
    // `size` bytes of text, unaligned.
    char* AllocateText(std::size_t size) {
        if (size > static_cast<std::size_t>(high_ - low_)) {
            Grow(size);
        }
        high_ -= size;
        return high_;
    }

private:
    // Every node holds pointers or 64-bit numbers at most.
    static constexpr std::size_t Alignment = 8;
    struct alignas(Alignment) Block {
        Block* next;
    };

    Document(char* begin, std::size_t size) noexcept
        : low_(begin), high_(begin + size), firstBlockSize_(size), lastBlockSize_(size) {}
    ~Document() override = default;
    void Dispose() noexcept override;
    void Grow(std::size_t size);

    char* low_;
    char* high_;
    std::size_t firstBlockSize_;
    std::size_t lastBlockSize_;
    Block* blocks_ = nullptr;
};

// Names are ordered by length first: most comparisons end without looking at a byte.
inline bool NameLess(std::string_view left, std::string_view right) noexcept {
    if (left.size() != right.size()) {
        return left.size() < right.size();
    }
    return left.size() != 0 && std::memcmp(left.data(), right.data(), left.size()) < 0;
}

// Member names are mostly short: up to 16 bytes they are compared as two words that may overlap, without
// a call.
inline bool NameEqual(const char* data, std::uint32_t size, std::string_view name) noexcept {
    if (size != name.size()) {
        return false;
    }
    const char* other = name.data();
    const auto load = [](const char* bytes, auto word) {
        std::memcpy(&word, bytes, sizeof word);
        return word;
    };
    if (size >= 8) {
        if (size > 16) {
            return std::memcmp(data, other, size) == 0;
        }
        return load(data, std::uint64_t{}) == load(other, std::uint64_t{}) &&
               load(data + size - 8, std::uint64_t{}) == load(other + size - 8, std::uint64_t{});
    }
    if (size >= 4) {
        return load(data, std::uint32_t{}) == load(other, std::uint32_t{}) &&
               load(data + size - 4, std::uint32_t{}) == load(other + size - 4, std::uint32_t{});
    }
    for (std::uint32_t i = 0; i < size; ++i) {
        if (data[i] != other[i]) {
            return false;
        }
    }
    return true;
}

class TreeAccess final {
public:
    using Member = ObjectValue::Member;
    using Representation = NumberValue::Representation;

    // Objects with more members than this keep an index ordered by name for duplicate checks and lookups.
    static constexpr std::uint32_t SmallObjectSize = 16;

    template <class T, class... Arguments>
    static T* New(Document& document, Arguments&&... arguments) {
        return ::new (document.AllocateNodes(sizeof(T))) T(&document, std::forward<Arguments>(arguments)...);
    }
    // An array or object whose items or members are filled in afterwards through the answered pointers.
    static ArrayValue* NewArray(Document& document, std::uint32_t size, Value**& items) {
        items = static_cast<Value**>(document.AllocateNodes(sizeof(Value*) * std::size_t(size)));
        return New<ArrayValue>(document, items, size);
    }
    static ObjectValue* NewObject(Document& document, std::uint32_t size, Member*& members) {
        members = static_cast<Member*>(document.AllocateNodes(sizeof(Member) * std::size_t(size)));
        return New<ObjectValue>(document, members, size);
    }
    // Completes a filled object: answers a member whose name an earlier member has too, or null.
    static const Member* CompleteObject(Document& document, ObjectValue& object);

    static QX::Ref<Value, QX::Counter> MakeRootReference(Document* document, Value* root) noexcept {
        return QX::Ref<Value, QX::Counter>::Adopt(document, root);
    }

    static std::uint32_t GetSize(const ArrayValue& array) noexcept { return array.size_; }
    static const Value* GetItem(const ArrayValue& array, std::uint32_t index) noexcept {
        return array.items_[index];
    }
    static std::uint32_t GetSize(const ObjectValue& object) noexcept { return object.size_; }
    static const Member& GetMember(const ObjectValue& object, std::uint32_t index) noexcept {
        return object.members_[index];
    }
    static Representation GetRepresentation(const NumberValue& number) noexcept {
        return number.representation_;
    }
    static std::int64_t GetSigned(const NumberValue& number) noexcept { return number.signed_; }
    static std::uint64_t GetUnsigned(const NumberValue& number) noexcept { return number.unsigned_; }
    static double GetDouble(const NumberValue& number) noexcept { return number.double_; }

    enum class Fit { Fits, NotInteger, OutOfRange };
    // Whether the number is an integer from 0 to `maximum`; sets `out` only when it is.
    static Fit FitUnsigned(const NumberValue& number, std::uint64_t maximum, std::uint64_t& out) noexcept {
        switch (number.representation_) {
            case Representation::Double:
                return Fit::NotInteger;
            case Representation::Signed:
                if (number.signed_ < 0 || static_cast<std::uint64_t>(number.signed_) > maximum) {
                    return Fit::OutOfRange;
                }
                out = static_cast<std::uint64_t>(number.signed_);
                return Fit::Fits;
            case Representation::Unsigned:
                break;
        }
        if (number.unsigned_ > maximum) {
            return Fit::OutOfRange;
        }
        out = number.unsigned_;
        return Fit::Fits;
    }
};

}  // namespace JSON::Detail
