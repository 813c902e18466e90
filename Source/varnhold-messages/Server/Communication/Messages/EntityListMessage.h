// EntityListMessage<T, Base>: a message that carries a list of service-description entities, in order
// (lists of Communication::ServiceName and of Communication::ServiceDescription). Base is always Message.
//
//   EntityListMessage<Communication::ServiceName, Message> names;
//   names.GetValue().Append(Communication::ServiceName("directory"));
#pragma once

#include <utility>

#include "varnhold-messages/Communication/ServiceDescription.h"
#include "varnhold-messages/Communication/ServiceName.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

template <class T, class Base>
class VARNHOLD_EXPORT EntityListMessage : public Base {
public:
    using List = QX::PagedArray<T, 8>;

    EntityListMessage() = default;
    explicit EntityListMessage(const List& value) : value_(value) {}
    // Takes the entries over; `value` is left empty.
    explicit EntityListMessage(List&& value) noexcept : value_(std::move(value)) {}
    EntityListMessage(const EntityListMessage&) = default;
    EntityListMessage& operator=(const EntityListMessage&) = default;
    ~EntityListMessage() override = default;

    const List& GetValue() const noexcept { return value_; }
    List& GetValue() noexcept { return value_; }
    // Replaces the list as a whole; if copying fails, the message keeps its list.
    void SetValue(const List& value) {
        List copy(value);
        value_.Swap(copy);
    }

    friend bool operator==(const EntityListMessage& left, const EntityListMessage& right) {
        return left.value_ == right.value_;
    }

private:
    List value_;
};

extern template class EntityListMessage<::Communication::ServiceName, Message>;
extern template class EntityListMessage<::Communication::ServiceDescription, Message>;

}  // namespace Varnhold::Server::Communication::Messages
