/*
 * Looks up object members by name and hands them out as references or typed values. Find either
 * scans the members or, when the object has a sorted index, binary-searches it. FindMandatory
 * turns a miss into a JSONException, and each GetMandatoryMember overload then checks the member's
 * kind before converting it. References come from Detail::TreeAccess::MakeReference, so they share
 * the tree's count. Detail::TreeAccess::CompleteMembers builds that index for objects above
 * SmallObjectSize and reports a repeated name.
 */
#include "varnhold-messages/JSON/ObjectValue.h"

#include <algorithm>
#include <limits>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/QX/EscapedText.h"

namespace JSON {
namespace {

constexpr const char* Source = "JSON/ObjectValue";

// The name for a message; names from callers may be any bytes, so they are shown escaped and cut short.
QX::UniString NameText(std::string_view name) {
    return QX::EscapedText(name);
}

// Formats `format` with the escaped name in place of %T and throws with the caller's line, so each
// message points at its own throw site.
[[noreturn]] void ThrowMemberError(const char* format, std::string_view name, unsigned int line) {
    throw JSONException(QX::UniString::Printf(format, NameText(name)), Source, line);
}

std::string_view NameOf(const Detail::TreeAccess::Member& member) noexcept {
    return std::string_view(member.name, member.nameSize);
}

const Value& ValueOf(const Detail::TreeAccess::Member& member) noexcept {
    return Detail::TreeAccess::GetValue(member);
}

QX::Ref<Value, QX::Counter> Reference(const ObjectValue& object,
                                      const Detail::TreeAccess::Member& member) noexcept {
    return Detail::TreeAccess::MakeReference(object, Detail::TreeAccess::GetValue(member));
}

std::uint64_t MandatoryUnsigned(const Value& value, std::string_view name, std::uint64_t maximum,
                                const char* rangeFormat) {
    // The kind is checked first because the static_cast below is valid only for a number node; a
    // string member "5" therefore answers "is not a number" and gets no range message.
    if (value.GetType() != Value::NumberType) {
        ThrowMemberError("Member '%T' is not a number.", name, __LINE__);
    }
    std::uint64_t result = 0;
    switch (Detail::TreeAccess::FitUnsigned(static_cast<const NumberValue&>(value), maximum, result)) {
        case Detail::TreeAccess::Fit::Fits:
            return result;
        case Detail::TreeAccess::Fit::NotInteger:
            ThrowMemberError("Member '%T' is not an integer.", name, __LINE__);
        case Detail::TreeAccess::Fit::OutOfRange:
            break;
    }
    // Reached only for OutOfRange; rangeFormat lets each caller name its own type in the message.
    ThrowMemberError(rangeFormat, name, __LINE__);
}

}  // namespace

const ObjectValue::Member* ObjectValue::Find(std::string_view name) const noexcept {
    if (size_ == 0) {
        return nullptr;
    }
    const Member* members = Detail::TreeAccess::GetMembers(*this);
    const std::uint32_t* sortedIndexes = Detail::TreeAccess::GetSortedIndexes(*this);
    // Without a sorted index the members are scanned in document order; names are unique, so the
    // first equal name is the only one.
    if (sortedIndexes == nullptr) {
        for (std::uint32_t i = 0; i < size_; ++i) {
            if (Detail::NameEqual(members[i].name, members[i].nameSize, name)) {
                return &members[i];
            }
        }
        return nullptr;
    }
    const std::uint32_t* end = sortedIndexes + size_;
    // lower_bound gives the first index whose name is not less than `name`, which may be a larger
    // name or end, so equality is tested after it. Example: names "b", "a", "c" sort to indexes 1,
    // 0, 2; looking up "bb" stops at index 2 ("c"), which differs, so the answer is null.
    const std::uint32_t* found =
        std::lower_bound(sortedIndexes, end, name, [members](std::uint32_t index, std::string_view key) {
            return Detail::NameLess(NameOf(members[index]), key);
        });
    if (found != end && Detail::NameEqual(members[*found].name, members[*found].nameSize, name)) {
        return &members[*found];
    }
    return nullptr;
}

const ObjectValue::Member& ObjectValue::FindMandatory(std::string_view name) const {
    const Member* member = Find(name);
    if (member == nullptr) {
        ThrowMemberError("Mandatory member '%T' is missing.", name, __LINE__);
    }
    return *member;
}

QX::Ref<Value, QX::Counter> ObjectValue::GetMember(MemberName name) const noexcept {
    const Member* member = Find(name.GetView());
    return member != nullptr ? Reference(*this, *member) : QX::Ref<Value, QX::Counter>();
}

// Goes through the string_view overload, so missing-member and kind errors are raised before `out`
// is touched.
void ObjectValue::GetMandatoryMember(MemberName name, QX::UniString& out) const {
    std::string_view text;
    GetMandatoryMember(name, text);
    out.AssignValidUTF8(text);  // reuses the storage `out` has
}

void ObjectValue::GetMandatoryMember(MemberName name, std::string_view& out) const {
    const Value& value = ValueOf(FindMandatory(name.GetView()));
    if (value.GetType() != StringType) {
        ThrowMemberError("Member '%T' is not a string.", name.GetView(), __LINE__);
    }
    out = static_cast<const StringValue&>(value).GetView();
}

void ObjectValue::GetMandatoryMember(MemberName name, unsigned int& out) const {
    // MandatoryUnsigned is given unsigned int's maximum, so the cast keeps the value exactly.
    out = static_cast<unsigned int>(MandatoryUnsigned(ValueOf(FindMandatory(name.GetView())), name.GetView(),
                                                      std::numeric_limits<unsigned int>::max(),
                                                      "Member '%T' is out of range for unsigned int."));
}

void ObjectValue::GetMandatoryMember(MemberName name, std::uint64_t& out) const {
    out = MandatoryUnsigned(ValueOf(FindMandatory(name.GetView())), name.GetView(),
                            std::numeric_limits<std::uint64_t>::max(),
                            "Member '%T' is out of range for std::uint64_t.");
}

void ObjectValue::GetMandatoryMember(MemberName name, bool& out) const {
    const Value& value = ValueOf(FindMandatory(name.GetView()));
    if (value.GetType() != BoolType) {
        ThrowMemberError("Member '%T' is not a boolean.", name.GetView(), __LINE__);
    }
    out = static_cast<const BoolValue&>(value).Get();
}

// There is no kind check here: null, scalars and containers are all accepted.
void ObjectValue::GetMandatoryMember(MemberName name, QX::Ref<Value, QX::Counter>& out) const {
    out = Reference(*this, FindMandatory(name.GetView()));
}

void ObjectValue::GetMandatoryMember(MemberName name, QX::Ref<ArrayValue, QX::Counter>& out) const {
    const Member& member = FindMandatory(name.GetView());
    // The kind is checked on the value node before the reference is built, so StaticCast only ever
    // meets an array here.
    if (ValueOf(member).GetType() != ArrayType) {
        ThrowMemberError("Member '%T' is not an array.", name.GetView(), __LINE__);
    }
    out = Reference(*this, member).StaticCast<ArrayValue>();
}

void ObjectValue::GetMandatoryMember(MemberName name, QX::Ref<ObjectValue, QX::Counter>& out) const {
    const Member& member = FindMandatory(name.GetView());
    if (ValueOf(member).GetType() != ObjectType) {
        ThrowMemberError("Member '%T' is not an object.", name.GetView(), __LINE__);
    }
    out = Reference(*this, member).StaticCast<ObjectValue>();
}

bool ObjectValue::GetOptionalMember(MemberName name, QX::Ref<ObjectValue, QX::Counter>& out) const {
    const Member* member = Find(name.GetView());
    if (member == nullptr) {
        // A missing member also empties `out`, so a reference left from an earlier call is not
        // mistaken for this member.
        out.Release();
        return false;
    }
    if (ValueOf(*member).GetType() != ObjectType) {
        ThrowMemberError("Member '%T' is not an object.", name.GetView(), __LINE__);
    }
    out = Reference(*this, *member).StaticCast<ObjectValue>();
    return true;
}

void ObjectValue::EnumerateMembers(
    const std::function<void(std::string_view name, const QX::Ref<Value, QX::Counter>& value)>& visitor)
    const {
    for (std::uint32_t i = 0; i < size_; ++i) {
        const Member& member = Detail::TreeAccess::GetMember(*this, i);
        // Each visitor call gets its own reference, built for member i.
        visitor(NameOf(member), Reference(*this, member));
    }
}

namespace Detail {

const TreeAccess::Member* TreeAccess::CompleteMembers(Member* members, std::uint32_t size) noexcept {
    // Answers a member whose name another member also has, or null when all names differ. For
    // small objects it compares each member with every earlier one, so the later member of the
    // first repeated pair is returned; for names a, b, a that is the third.
    if (size <= SmallObjectSize) {
        // Pairwise is cheapest for the few members a message object has.
        for (std::uint32_t i = 1; i < size; ++i) {
            for (std::uint32_t j = 0; j < i; ++j) {
                if (NameEqual(members[j].name, members[j].nameSize, NameOf(members[i]))) {
                    return &members[i];
                }
            }
        }
        return nullptr;
    }
    // A large object keeps its members ordered by name: duplicates become neighbours (n log n on any
    // input), and lookups later search instead of scanning. The index lies right after the members.
    auto* indexes = reinterpret_cast<std::uint32_t*>(members + size);
    for (std::uint32_t i = 0; i < size; ++i) {
        indexes[i] = i;
    }
    // std::sort is not stable, so for two equal names either may come first, and either may be the
    // one returned.
    std::sort(indexes, indexes + size, [members](std::uint32_t left, std::uint32_t right) {
        return NameLess(NameOf(members[left]), NameOf(members[right]));
    });
    for (std::uint32_t i = 1; i < size; ++i) {
        const Member& previous = members[indexes[i - 1]];
        const Member& current = members[indexes[i]];
        if (NameEqual(previous.name, previous.nameSize, NameOf(current))) {
            return &current;
        }
    }
    // All names differ, and the index stays sorted by name for Find's binary search.
    return nullptr;
}

}  // namespace Detail
}  // namespace JSON
