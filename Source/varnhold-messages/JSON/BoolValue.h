// JSON::BoolValue: the JSON literal true or false in a parsed tree.
//
//   bool enabled = JSON::BoolValue::Cast(member)->Get();
#pragma once

#include "varnhold-messages/JSON/Value.h"

namespace JSON {

class VARNHOLD_EXPORT BoolValue final : public Value {
public:
    // The value as a BoolValue sharing its count, or a null reference when `value` is null or of another
    // kind (using that reference raises QX::NullReferenceException "Null reference.", -50).
    [[nodiscard]] static QX::Ref<BoolValue, QX::Counter> Cast(
        const QX::Ref<Value, QX::Counter>& value) noexcept {
        Value* node = value.Get();
        return node != nullptr && node->GetType() == BoolType
                   ? QX::Ref<BoolValue, QX::Counter>(value, static_cast<BoolValue*>(node))
                   : QX::Ref<BoolValue, QX::Counter>();
    }

    [[nodiscard]] bool Get() const noexcept { return form_ != 0; }

private:
    friend class Detail::TreeAccess;
    BoolValue() = default;  // trivial, see Value
};

}  // namespace JSON
