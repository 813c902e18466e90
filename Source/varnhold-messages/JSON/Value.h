// JSON::Value: a node of a parsed JSON tree.
//
// JSON::JDOMParser answers a tree as a QX::Ref<JSON::Value, QX::Counter>; the node kinds (NullValue,
// BoolValue, NumberValue, StringValue, ArrayValue, ObjectValue) derive from Value, and each kind's Cast
// answers a value as that kind. All nodes of one tree live in one block of memory under one count: every
// reference into the tree, to the root or to any node reached from it, keeps the whole tree alive, and the
// last one to go frees it at once. Trees are immutable; they are not copied, only shared.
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
class Document;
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
    Value(Type type, Detail::Document* document) noexcept
        : document_(document), type_(static_cast<unsigned char>(type)) {}

    // A reference to `value`, a node of this node's tree, that shares the tree's count.
    QX::Ref<Value, QX::Counter> MakeReference(const Value* value) const noexcept;

private:
    friend class Detail::TreeAccess;

    Detail::Document* document_;
    unsigned char type_;
};

}  // namespace JSON
