// JSON::NumberValue: a JSON number in a parsed tree.
//
// A number written without fraction and exponent is an integer and keeps its exact value (any integer
// from -2^63 to 2^64 - 1; the parser refuses larger ones). A number with a fraction or an exponent ("1.0",
// "1e2") is held as the nearest double, even when its value is whole. "-0" is the integer 0, while "-0.0"
// is the double -0.0.
//
// The getters never truncate or round: each answers the number only when it is exactly representable in the
// type asked for and raises JSON::JSONException (-7003) otherwise.
//
//   unsigned int code = JSON::NumberValue::Cast(member)->GetUnsignedInt();
#pragma once

#include <cstdint>

#include "varnhold-messages/JSON/Value.h"

namespace JSON {

class VARNHOLD_EXPORT NumberValue final : public Value {
public:
    // The value as a NumberValue sharing its count, or a null reference when `value` is null or of another
    // kind (using that reference raises QX::NullReferenceException "Null reference.", -50).
    [[nodiscard]] static QX::Ref<NumberValue, QX::Counter> Cast(
        const QX::Ref<Value, QX::Counter>& value) noexcept {
        Value* node = value.Get();
        return node != nullptr && node->GetType() == NumberType
                   ? QX::Ref<NumberValue, QX::Counter>(value, static_cast<NumberValue*>(node))
                   : QX::Ref<NumberValue, QX::Counter>();
    }

    // True when the number was written without fraction and exponent.
    [[nodiscard]] bool IsInteger() const noexcept {
        return static_cast<Representation>(form_) != Representation::Double;
    }

    // Throws JSON::JSONException "Number is not an integer." for a number with a fraction or exponent, and
    // "Number is out of range for unsigned int." for a negative one or one above 4294967295 (-7003).
    [[nodiscard]] unsigned int GetUnsignedInt() const;
    // Throws JSON::JSONException "Number is not an integer." or "Number is out of range for std::uint64_t."
    // (negative) (-7003).
    [[nodiscard]] std::uint64_t GetUnsignedInt64() const;
    // Throws JSON::JSONException "Number is not an integer." or "Number is out of range for std::int64_t."
    // (above 2^63 - 1) (-7003).
    [[nodiscard]] std::int64_t GetInt64() const;
    // Any double, and integers of magnitude up to 2^53 or otherwise exactly representable.
    // Throws JSON::JSONException "Number is not exactly representable as a double." for other integers
    // (-7003).
    [[nodiscard]] double GetDouble() const;

private:
    friend class Detail::TreeAccess;
    // What form_ holds: which of signed_, unsigned_ and double_ is the number.
    enum class Representation : unsigned char { Signed, Unsigned, Double };

    NumberValue() = default;  // trivial, see Value
};

}  // namespace JSON
