// JSON::StringValue: a JSON string in a parsed tree, held as UTF-8 with its escapes resolved.
//
// The parser accepts only valid UTF-8 and refuses escapes of unpaired surrogates, so the text is always
// valid UTF-8; it may contain NUL characters ("\u0000").
//
//   QX::UniString name = JSON::StringValue::Cast(member)->Get();
//   std::string_view view = JSON::StringValue::Cast(member)->GetView();  // no copy; lives with the tree
#pragma once

#include <cstdint>
#include <string_view>

#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/UniString.h"

namespace JSON {

class VARNHOLD_EXPORT StringValue final : public Value {
public:
    // The value as a StringValue sharing its count, or a null reference when `value` is null or of another
    // kind (using that reference raises QX::NullReferenceException "Null reference.", -50).
    [[nodiscard]] static QX::Ref<StringValue, QX::Counter> Cast(
        const QX::Ref<Value, QX::Counter>& value) noexcept {
        Value* node = value.Get();
        return node != nullptr && node->GetType() == StringType
                   ? QX::Ref<StringValue, QX::Counter>(value, static_cast<StringValue*>(node))
                   : QX::Ref<StringValue, QX::Counter>();
    }

    // A copy of the text.
    [[nodiscard]] QX::UniString Get() const { return QX::UniString::FromValidUTF8(GetView()); }
    // The text inside the tree; valid while a reference to the tree lives.
    [[nodiscard]] std::string_view GetView() const noexcept { return std::string_view(text_, size_); }

private:
    friend class Detail::TreeAccess;
    StringValue() = default;  // trivial, see Value
};

}  // namespace JSON
