/*
 * Hands out the items of an array node as counted references: one by index with a bounds check, or
 * all of them in index order through a visitor.
 */
#include "varnhold-messages/JSON/ArrayValue.h"

#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/QX/UniString.h"

namespace JSON {

QX::Ref<Value, QX::Counter> ArrayValue::Get(unsigned int index) const {
    // An index equal to size_ is refused too: for size 3, indexes 0 to 2 are valid and 3 throws.
    if (index >= size_) {
        throw QX::IllegalReferenceException(
            QX::UniString::Printf("Invalid index: %u is not below the size %u.", index, size_),
            "JSON/ArrayValue", __LINE__);
    }
    return Detail::TreeAccess::MakeReference(*this, *Detail::TreeAccess::GetItem(*this, index));
}

void ArrayValue::Enumerate(const std::function<void(const QX::Ref<Value, QX::Counter>&)>& visitor) const {
    for (std::uint32_t i = 0; i < size_; ++i) {
        visitor(Detail::TreeAccess::MakeReference(*this, *Detail::TreeAccess::GetItem(*this, i)));
    }
}

}  // namespace JSON
