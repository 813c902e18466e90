// JSON::ObjectValue: a JSON object in a parsed tree.
//
// The members keep the order of the document. Member names are unique: the parser refuses a document with
// two members of the same name in one object, so a lookup never has to choose.
//
//   QX::UniString text;
//   unsigned int code;
//   object->GetMandatoryMember("value", text);       // throws JSON::JSONException when missing or no string
//   object->GetMandatoryMember("error-code", code);
//   QX::Ref<JSON::ObjectValue, QX::Counter> details;
//   if (object->GetOptionalMember("details", details)) { ... }
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "varnhold-messages/JSON/MemberName.h"
#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/UniString.h"

namespace JSON {

class ArrayValue;

class VARNHOLD_EXPORT ObjectValue final : public Value {
public:
    // The value as an ObjectValue sharing its count, or a null reference when `value` is null or of another
    // kind (using that reference raises QX::NullReferenceException "Null reference.", -50).
    [[nodiscard]] static QX::Ref<ObjectValue, QX::Counter> Cast(
        const QX::Ref<Value, QX::Counter>& value) noexcept {
        Value* node = value.Get();
        return node != nullptr && node->GetType() == ObjectType
                   ? QX::Ref<ObjectValue, QX::Counter>(value, static_cast<ObjectValue*>(node))
                   : QX::Ref<ObjectValue, QX::Counter>();
    }

    // Number of members.
    [[nodiscard]] unsigned int GetSize() const noexcept { return size_; }
    [[nodiscard]] bool HasMember(MemberName name) const noexcept { return Find(name.GetView()) != nullptr; }
    // The member's value sharing the tree's count, or a null reference when there is no such member.
    [[nodiscard]] QX::Ref<Value, QX::Counter> GetMember(MemberName name) const noexcept;

    // Each GetMandatoryMember returns only with `out` set to the member's value; on failure `out` is left
    // as it was and JSON::JSONException (-7003) is raised with one of these texts:
    // - "Mandatory member '<name>' is missing." (any overload);
    // - "Member '<name>' is not a string." (QX::UniString, std::string_view);
    // - "Member '<name>' is not a number." (unsigned int, std::uint64_t);
    // - "Member '<name>' is not an integer." for a fraction or exponent (unsigned int, std::uint64_t);
    // - "Member '<name>' is out of range for unsigned int." when negative or above 4294967295;
    // - "Member '<name>' is out of range for std::uint64_t." when negative;
    // - "Member '<name>' is not a boolean." (bool);
    // - "Member '<name>' is not an array." (QX::Ref<JSON::ArrayValue, QX::Counter>);
    // - "Member '<name>' is not an object." (QX::Ref<JSON::ObjectValue, QX::Counter>).
    // <name> is the name as QX::EscapedText shows it. The QX::Ref<JSON::Value, QX::Counter> overload takes a
    // member of any kind, null included. The
    // std::string_view overload answers the text of a string member in place (valid UTF-8, no copy); the view
    // is valid while a reference to the tree lives.
    void GetMandatoryMember(MemberName name, QX::UniString& out) const;
    void GetMandatoryMember(MemberName name, std::string_view& out) const;
    void GetMandatoryMember(MemberName name, unsigned int& out) const;
    void GetMandatoryMember(MemberName name, std::uint64_t& out) const;
    void GetMandatoryMember(MemberName name, bool& out) const;
    void GetMandatoryMember(MemberName name, QX::Ref<Value, QX::Counter>& out) const;
    void GetMandatoryMember(MemberName name, QX::Ref<ArrayValue, QX::Counter>& out) const;
    void GetMandatoryMember(MemberName name, QX::Ref<ObjectValue, QX::Counter>& out) const;

    // Answers false and empties `out` when there is no such member; answers true and sets `out` when the
    // member is an object. Throws JSON::JSONException "Member '<name>' is not an object." (-7003) when it is
    // of another kind (null included); `out` is left as it was then.
    bool GetOptionalMember(MemberName name, QX::Ref<ObjectValue, QX::Counter>& out) const;

    // Calls `visitor` for each member in document order; what the visitor throws propagates. The name
    // views stay valid while a reference to the tree lives.
    void EnumerateMembers(const std::function<void(std::string_view name,
                                                   const QX::Ref<Value, QX::Counter>& value)>& visitor) const;

private:
    friend class Detail::TreeAccess;
    // A name and the value's node (Detail/Tree.h).
    struct Member;

    ObjectValue() = default;  // trivial, see Value

    // The member called `name`, or null.
    const Member* Find(std::string_view name) const noexcept;
    // The member called `name`; throws the "is missing" JSONException when there is none.
    const Member& FindMandatory(std::string_view name) const;
};

}  // namespace JSON
