// JSON::ArrayValue: a JSON array in a parsed tree.
//
//   QX::Ref<JSON::ArrayValue, QX::Counter> items = JSON::ArrayValue::Cast(member);
//   for (unsigned int i = 0; i < items->GetSize(); ++i) { Use(items->Get(i)); }
//   items->Enumerate([](const QX::Ref<JSON::Value, QX::Counter>& item) { Use(item); });
#pragma once

#include <cstdint>
#include <functional>

#include "varnhold-messages/JSON/Value.h"

namespace JSON {

class VARNHOLD_EXPORT ArrayValue final : public Value {
public:
    // The value as an ArrayValue sharing its count, or a null reference when `value` is null or of another
    // kind (using that reference raises QX::NullReferenceException "Null reference.", -50).
    [[nodiscard]] static QX::Ref<ArrayValue, QX::Counter> Cast(
        const QX::Ref<Value, QX::Counter>& value) noexcept {
        Value* node = value.Get();
        return node != nullptr && node->GetType() == ArrayType
                   ? QX::Ref<ArrayValue, QX::Counter>(value, static_cast<ArrayValue*>(node))
                   : QX::Ref<ArrayValue, QX::Counter>();
    }

    [[nodiscard]] unsigned int GetSize() const noexcept { return size_; }
    // The item at `index`, sharing the tree's count. Throws QX::IllegalReferenceException
    // "Invalid index: <index> is not below the size <size>." (-50) when index >= GetSize().
    [[nodiscard]] QX::Ref<Value, QX::Counter> Get(unsigned int index) const;
    // Calls `visitor` for each item in index order; what the visitor throws propagates.
    void Enumerate(const std::function<void(const QX::Ref<Value, QX::Counter>&)>& visitor) const;

private:
    friend class Detail::TreeAccess;
    ArrayValue() = default;  // trivial, see Value
};

}  // namespace JSON
