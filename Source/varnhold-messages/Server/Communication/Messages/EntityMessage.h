// EntityMessage<T, Base>: a message that carries one service-description entity (a Communication::
// ServiceName, ServiceDescription or ServiceVersion). Base is always Message.
//
// The library instantiates and exports the three messages, so a client's
// EntityMessage<Communication::ServiceName, Message> is the library's class, with its registrations.
//
//   EntityMessage<Communication::ServiceName, Message> message(Communication::ServiceName("directory"));
#pragma once

#include <utility>

#include "varnhold-messages/Communication/ServiceDescription.h"
#include "varnhold-messages/Communication/ServiceName.h"
#include "varnhold-messages/Communication/ServiceVersion.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

template <class T, class Base>
class VARNHOLD_EXPORT EntityMessage : public Base {
public:
    EntityMessage() = default;
    explicit EntityMessage(const T& value) : value_(value) {}
    explicit EntityMessage(T&& value) noexcept : value_(std::move(value)) {}
    EntityMessage(const EntityMessage&) = default;
    EntityMessage& operator=(const EntityMessage&) = default;
    ~EntityMessage() override = default;

    const T& GetValue() const noexcept { return value_; }
    T& GetValue() noexcept { return value_; }
    void SetValue(const T& value) { value_ = value; }

    friend bool operator==(const EntityMessage& left, const EntityMessage& right) {
        return left.value_ == right.value_;
    }

private:
    T value_{};
};

extern template class EntityMessage<::Communication::ServiceName, Message>;
extern template class EntityMessage<::Communication::ServiceDescription, Message>;
extern template class EntityMessage<::Communication::ServiceVersion, Message>;

}  // namespace Varnhold::Server::Communication::Messages
