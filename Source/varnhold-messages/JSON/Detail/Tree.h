// JSON::Detail: the memory of a parsed tree and the access of the JSON layer to the nodes' insides.
//
// Not part of the library's interface: only the JSON layer's own sources use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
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

// The count and the memory of one tree: one block of a size fixed when the document is created. Nodes
// and their item and member arrays are taken from the low end of the block, text from the high end, so
// neither needs padding for the other. A container finds its items or members, and the document, through
// offsets from the start of the document, so the whole tree must lie in the one block (one allocation with
// the document). Nodes are trivially destructible: disposing frees the block and nothing else, whatever
// the shape of the tree.
class Document final : public QX::RefControl<QX::Counter> {
public:
    // Offsets are counted in words of this size, in 32 bits.
    static constexpr std::size_t Alignment = 8;
    static constexpr std::size_t MaxBlockSize = (std::size_t(1) << 32) * Alignment - 64;

    // A document with a block of `blockSize` bytes and a count of 1, owned by the caller. Throws
    // std::bad_alloc when the block cannot be had (or would be larger than MaxBlockSize).
    static Document* Create(std::size_t blockSize);

    // `size` bytes (a multiple of Alignment) for nodes, or null when the block has no room for them.
    [[nodiscard]] void* AllocateNodes(std::size_t size) noexcept {
        if (size > static_cast<std::size_t>(high_ - low_)) {
            return nullptr;
        }
        void* result = low_;
        low_ += size;
        return result;
    }
    // `size` bytes of text, unaligned, or null when the block has no room for them.
    [[nodiscard]] char* AllocateText(std::size_t size) noexcept {
        if (size > static_cast<std::size_t>(high_ - low_)) {
            return nullptr;
        }
        high_ -= size;
        return high_;
    }

    // The offset of `address`, inside the block and aligned, in words from the start of the document.
    [[nodiscard]] std::uint32_t WordOffset(const void* address) const noexcept {
        return static_cast<std::uint32_t>(
            (static_cast<const char*>(address) - reinterpret_cast<const char*>(this)) / Alignment);
    }
    // What lies `offset` words from the start of the document that `base` points to.
    [[nodiscard]] static const char* AtWordOffset(const Document& base, std::uint32_t offset) noexcept {
        return reinterpret_cast<const char*>(&base) + std::size_t(offset) * Alignment;
    }

private:
    Document(char* begin, std::size_t size) noexcept : low_(begin), high_(begin + size), blockSize_(size) {}
    ~Document() override = default;
    void Dispose() noexcept override;

    char* low_;
    char* high_;
    std::size_t blockSize_;
};

// The room of one node. Nodes are made in place in slots; a finished node may be moved to another slot as
// bytes (the node kinds are trivially copyable in all but name: see Value).
struct alignas(Document::Alignment) Slot {
    unsigned char bytes[16];
};

}  // namespace JSON::Detail

namespace JSON {

struct ObjectValue::Member {
    const char* name;
    std::uint32_t nameSize;
    Detail::Slot value;
};

}  // namespace JSON

namespace JSON::Detail {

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

    // Objects with more members than this keep an index ordered by name for duplicate checks and lookups,
    // right after their members.
    static constexpr std::uint32_t SmallObjectSize = 16;

    // The bytes of the items of an array, or of the members (and their index) of an object, of `size`.
    static constexpr std::size_t ItemsBytes(std::uint32_t size) noexcept {
        return sizeof(Slot) * std::size_t(size);
    }
    static constexpr std::size_t MembersBytes(std::uint32_t size) noexcept {
        const std::size_t index =
            size > SmallObjectSize ? (sizeof(std::uint32_t) * std::size_t(size) + 7) & ~std::size_t(7) : 0;
        return sizeof(Member) * std::size_t(size) + index;
    }

    // Nodes, made in a slot.
    static void MakeNull(Slot& slot) noexcept { Make<NullValue>(slot, Value::NullType); }
    static void MakeBool(Slot& slot, bool value) noexcept {
        Make<BoolValue>(slot, Value::BoolType).form_ = value ? 1 : 0;
    }
    static void MakeNumber(Slot& slot, std::int64_t value) noexcept {
        Value& node = Make<NumberValue>(slot, Value::NumberType);
        node.form_ = static_cast<unsigned char>(Representation::Signed);
        node.signed_ = value;
    }
    static void MakeNumber(Slot& slot, std::uint64_t value) noexcept {
        Value& node = Make<NumberValue>(slot, Value::NumberType);
        node.form_ = static_cast<unsigned char>(Representation::Unsigned);
        node.unsigned_ = value;
    }
    static void MakeNumber(Slot& slot, double value) noexcept {
        Value& node = Make<NumberValue>(slot, Value::NumberType);
        node.form_ = static_cast<unsigned char>(Representation::Double);
        node.double_ = value;
    }
    static void MakeString(Slot& slot, const char* text, std::uint32_t size) noexcept {
        Value& node = Make<StringValue>(slot, Value::StringType);
        node.form_ = 0;
        node.size_ = size;
        node.text_ = text;
    }
    // An array or object of `size` items or members, which lie at `children` in `document`'s block (for an
    // empty one, anywhere). It is complete once Place has recorded where the node itself lies.
    static void MakeArray(Slot& slot, std::uint32_t size, const Document& document,
                          const void* children) noexcept {
        MakeContainer<ArrayValue>(slot, Value::ArrayType, size, document, children);
    }
    static void MakeObject(Slot& slot, std::uint32_t size, const Document& document,
                           const void* children) noexcept {
        MakeContainer<ObjectValue>(slot, Value::ObjectType, size, document, children);
    }
    // Records where a node in its final place lies in `document`'s block: arrays and objects find the
    // document, and so their items or members, from there. Other nodes need nothing.
    static void Place(const Document& document, Slot& slot) noexcept {
        Value& node = NodeIn(slot);
        if (node.type_ == Value::ArrayType || node.type_ == Value::ObjectType) {
            node.offsets_[1] = document.WordOffset(&slot);
        }
    }

    static Value& NodeIn(Slot& slot) noexcept { return *std::launder(reinterpret_cast<Value*>(slot.bytes)); }
    static const Value& NodeIn(const Slot& slot) noexcept {
        return *std::launder(reinterpret_cast<const Value*>(slot.bytes));
    }

    // Completes the `size` members of an object in place in a block (MembersBytes): answers a member whose
    // name an earlier member has too, or null. A large object's index is ordered then.
    static const Member* CompleteMembers(Member* members, std::uint32_t size) noexcept;

    static QX::Ref<Value, QX::Counter> MakeRootReference(Document* document, Value* root) noexcept {
        return QX::Ref<Value, QX::Counter>::Adopt(document, root);
    }
    // A reference to `node`, a node of the tree that `container` (an array or object with items or members)
    // belongs to, sharing the tree's count.
    static QX::Ref<Value, QX::Counter> MakeReference(const Value& container, const Value& node) noexcept {
        auto* document = const_cast<Document*>(
            reinterpret_cast<const Document*>(reinterpret_cast<const char*>(&container) -
                                              std::size_t(container.offsets_[1]) * Document::Alignment));
        document->Acquire();
        return QX::Ref<Value, QX::Counter>::Adopt(document, const_cast<Value*>(&node));
    }

    static std::uint32_t GetSize(const ArrayValue& array) noexcept { return array.size_; }
    static const Value* GetItem(const ArrayValue& array, std::uint32_t index) noexcept {
        return &NodeIn(Children<Slot>(array)[index]);
    }
    static std::uint32_t GetSize(const ObjectValue& object) noexcept { return object.size_; }
    static const Member* GetMembers(const ObjectValue& object) noexcept { return Children<Member>(object); }
    static const Member& GetMember(const ObjectValue& object, std::uint32_t index) noexcept {
        return GetMembers(object)[index];
    }
    // A large object's member indexes ordered by name (length, then bytes); null for a small one.
    static const std::uint32_t* GetSortedIndexes(const ObjectValue& object) noexcept {
        return object.size_ > SmallObjectSize
                   ? reinterpret_cast<const std::uint32_t*>(GetMembers(object) + object.size_)
                   : nullptr;
    }
    static const Value& GetValue(const Member& member) noexcept { return NodeIn(member.value); }

    static Representation GetRepresentation(const NumberValue& number) noexcept {
        return static_cast<Representation>(number.form_);
    }
    static std::int64_t GetSigned(const NumberValue& number) noexcept { return number.signed_; }
    static std::uint64_t GetUnsigned(const NumberValue& number) noexcept { return number.unsigned_; }
    static double GetDouble(const NumberValue& number) noexcept { return number.double_; }

    enum class Fit { Fits, NotInteger, OutOfRange };
    // Whether the number is an integer from 0 to `maximum`; sets `out` only when it is.
    static Fit FitUnsigned(const NumberValue& number, std::uint64_t maximum, std::uint64_t& out) noexcept {
        switch (GetRepresentation(number)) {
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

private:
    template <class Kind>
    static Value& Make(Slot& slot, Value::Type type) noexcept {
        // A node is its 16 bytes and nothing else: its Value part lies at its start, and making it in place
        // or moving it as bytes involves no code.
        static_assert(sizeof(Kind) == sizeof(Slot) && std::is_standard_layout_v<Kind> &&
                      std::is_trivially_destructible_v<Kind>);
        // The fields a kind does not use are left as they are: nothing reads them.
        Value& node = *::new (static_cast<void*>(slot.bytes)) Kind;
        node.type_ = static_cast<unsigned char>(type);
        return node;
    }
    template <class Kind>
    static void MakeContainer(Slot& slot, Value::Type type, std::uint32_t size, const Document& document,
                              const void* children) noexcept {
        Value& node = Make<Kind>(slot, type);
        node.form_ = 0;
        node.size_ = size;
        node.offsets_[0] = size != 0 ? document.WordOffset(children) : 0;
        node.offsets_[1] = 0;
    }
    template <class Child>
    static const Child* Children(const Value& container) noexcept {
        return reinterpret_cast<const Child*>(reinterpret_cast<const char*>(&container) -
                                              std::size_t(container.offsets_[1]) * Document::Alignment +
                                              std::size_t(container.offsets_[0]) * Document::Alignment);
    }
};

}  // namespace JSON::Detail
