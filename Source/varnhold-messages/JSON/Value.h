// JSON::Value: a node of a parsed JSON tree.
//
// JSON::JDOMParser answers a tree as a QX::Ref<JSON::Value, QX::Counter>; the node kinds (NullValue,
// BoolValue, NumberValue, StringValue, ArrayValue, ObjectValue) derive from Value, and each kind's Cast
// answers a value as that kind. All nodes of one tree live in one block of memory under one count: every
// reference into the tree, to the root or to any node reached from it, keeps the whole tree alive, and the
// last one to go frees it at once. Trees are immutable; they are not copied, only shared. Every node takes
// 16 bytes.
//
//   QX::Ref<JSON::Value, QX::Counter> tree = parser.Parse(R"({"value": 7})");
//   if (tree->GetType() == JSON::Value::ObjectType) { ... }
#pragma once

#include <cstdint>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/Ref.h"

namespace JSON {

namespace Detail {
class TreeAccess;
}  // namespace Detail

class VARNHOLD_EXPORT Value {
public:
    // The numbers are part of the interface (ObjectType is 2).
    enum Type { NullType = 0, BoolType = 1, ObjectType = 2, ArrayType = 3, StringType = 4, NumberType = 5 };

    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Nodes own nothing: the tree's memory is released as a whole, without visiting the nodes.
    ~Value() = default;

    [[nodiscard]] Type GetType() const noexcept { return static_cast<Type>(type_); }

protected:
    // Trivial: the parser makes nodes in place and may move a finished one into place as bytes.
    Value() = default;

    // Every node is 16 bytes and keeps its data here; the kinds add no members of their own. The items of
    // an array, and the values of an object's members, so lie side by side in the tree's one block.
    unsigned char type_;
    unsigned char form_;  // BoolValue: the value; NumberValue: its representation
    std::uint32_t size_;  // StringValue: bytes; ArrayValue: items; ObjectValue: members
    union {
        std::int64_t signed_;
        std::uint64_t unsigned_;
        double double_;
        const char* text_;  // StringValue
        // ArrayValue, ObjectValue: where the items or members lie, and where the node itself lies, in
        // 8-byte words from the start of the tree's block.
        std::uint32_t offsets_[2];
    };

private:
    friend class Detail::TreeAccess;
};

}  // namespace JSON
