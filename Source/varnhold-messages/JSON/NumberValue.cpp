/*
 * Answers a parsed number in the integer or double type a caller asks for, never rounding. The
 * unsigned getters let Detail::TreeAccess::FitUnsigned judge the number against the type's
 * maximum. GetInt64 and GetDouble switch on the form in form_ and read the matching field. Every
 * refusal is a JSONException from this file's source.
 */
#include "varnhold-messages/JSON/NumberValue.h"

#include <cstdint>
#include <limits>

#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/JSONException.h"

namespace JSON {
namespace {

constexpr const char* Source = "JSON/NumberValue";

// 2^63 and 2^64 as doubles; every double below them converts to the integer type without overflow.
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr double TwoTo64 = 18446744073709551616.0;

// Shared by both unsigned getters; because it is noreturn, the NotInteger cases need no break.
[[noreturn]] void ThrowNotInteger() {
    QX_THROW(JSONException, Source, "Number is not an integer.");
}

}  // namespace

unsigned int NumberValue::GetUnsignedInt() const {
    std::uint64_t value = 0;
    // FitUnsigned is given unsigned int's maximum, so the narrowing cast on Fits keeps the value
    // exactly; OutOfRange leaves the switch and reaches the range message below.
    switch (Detail::TreeAccess::FitUnsigned(*this, std::numeric_limits<unsigned int>::max(), value)) {
        case Detail::TreeAccess::Fit::Fits:
            return static_cast<unsigned int>(value);
        case Detail::TreeAccess::Fit::NotInteger:
            ThrowNotInteger();
        case Detail::TreeAccess::Fit::OutOfRange:
            break;
    }
    QX_THROW(JSONException, Source, "Number is out of range for unsigned int.");
}

std::uint64_t NumberValue::GetUnsignedInt64() const {
    std::uint64_t value = 0;
    switch (Detail::TreeAccess::FitUnsigned(*this, std::numeric_limits<std::uint64_t>::max(), value)) {
        case Detail::TreeAccess::Fit::Fits:
            return value;
        case Detail::TreeAccess::Fit::NotInteger:
            ThrowNotInteger();
        case Detail::TreeAccess::Fit::OutOfRange:
            break;
    }
    QX_THROW(JSONException, Source, "Number is out of range for std::uint64_t.");
}

std::int64_t NumberValue::GetInt64() const {
    switch (static_cast<Representation>(form_)) {
        case Representation::Signed:
            return signed_;
        case Representation::Unsigned:
            // The parser keeps every integer that fits as signed, so an unsigned one is above 2^63 - 1.
            QX_THROW(JSONException, Source, "Number is out of range for std::int64_t.");
        // A double is refused even when its value is whole: "1.0" or "1e2" throws "Number is not
        // an integer."
        case Representation::Double:
            break;
    }
    ThrowNotInteger();
}

double NumberValue::GetDouble() const {
    switch (static_cast<Representation>(form_)) {
        case Representation::Double:
            return double_;
        case Representation::Signed: {
            const auto value = static_cast<double>(signed_);
            // The round trip catches integers a double cannot hold: 9007199254740993 (2^53 + 1)
            // becomes 9007199254740992.0, which converts back unequal, so it throws. The < 2^63
            // test must come first, because 2^63 - 1 rounds up to 2^63 and converting that back to
            // std::int64_t would overflow.
            if (value < TwoTo63 && static_cast<std::int64_t>(value) == signed_) {
                return value;
            }
            break;
        }
        case Representation::Unsigned: {
            const auto value = static_cast<double>(unsigned_);
            // The same check against 2^64, which is what 2^64 - 1 rounds to.
            if (value < TwoTo64 && static_cast<std::uint64_t>(value) == unsigned_) {
                return value;
            }
            break;
        }
    }
    QX_THROW(JSONException, Source, "Number is not exactly representable as a double.");
}

}  // namespace JSON
