// JSON::MemberName: the name of an object member as an operation parameter.
//
// It only views the characters (it owns nothing), so it is cheap to pass by value; the text must stay alive
// for the call. It converts implicitly from the usual string types, so one overload serves them all:
//
//   object->HasMember("value");                      // const char*
//   object->GetMember(QX::UniString("value"));       // QX::UniString
//   writer.WriteMember(std::string_view(name), 7u);  // std::string_view
#pragma once

#include <string>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/UniString.h"

namespace JSON {

class VARNHOLD_EXPORT MemberName final {
public:
    // A null pointer is taken as the empty name.
    MemberName(const char* name) noexcept
        : view_(name != nullptr ? std::string_view(name) : std::string_view()) {}
    MemberName(std::string_view name) noexcept : view_(name) {}
    MemberName(const std::string& name) noexcept : view_(name) {}
    MemberName(const QX::UniString& name) noexcept : view_(name.ToStringView()) {}

    [[nodiscard]] std::string_view GetView() const noexcept { return view_; }

private:
    std::string_view view_;
};

}  // namespace JSON
