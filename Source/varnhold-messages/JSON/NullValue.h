// JSON::NullValue: the JSON literal null in a parsed tree.
//
//   if (JSON::NullValue::Cast(member)) { ... the member is null ... }
#pragma once

#include "varnhold-messages/JSON/Value.h"

namespace JSON {

class VARNHOLD_EXPORT NullValue final : public Value {
public:
    // The value as a NullValue sharing its count, or a null reference when `value` is null or of another
    // kind (using that reference raises QX::NullReferenceException "Null reference.", -50).
    [[nodiscard]] static QX::Ref<NullValue, QX::Counter> Cast(
        const QX::Ref<Value, QX::Counter>& value) noexcept {
        Value* node = value.Get();
        return node != nullptr && node->GetType() == NullType
                   ? QX::Ref<NullValue, QX::Counter>(value, static_cast<NullValue*>(node))
                   : QX::Ref<NullValue, QX::Counter>();
    }

private:
    friend class Detail::TreeAccess;
    NullValue() = default;  // trivial, see Value
};

}  // namespace JSON
