// ValueMessage<T>: the shape shared by the messages that carry one value (BooleanMessage,
// UnsignedInteger32Message, UnsignedInteger64Message, TimeMessage, StringMessage, BooleanListMessage).
//
// Every value of T is valid; nothing is checked. Scalars are answered by value, other values by
// reference; a list may also be edited in place through the non-const GetValue.
#pragma once

#include <type_traits>
#include <utility>

#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

template <class T>
class VARNHOLD_EXPORT ValueMessage : public Message {
public:
    using ValueType = T;
    using Argument = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

    ~ValueMessage() override = default;

    Argument GetValue() const noexcept { return value_; }
    T& GetValue() noexcept requires(!std::is_scalar_v<T>) { return value_; }
    // Replaces the value by a copy of `value`; if copying fails, the message keeps its value.
    void SetValue(Argument value) { value_ = T(value); }
    // Replaces the value by `value`, moved in.
    void SetValue(T&& value) noexcept requires(!std::is_scalar_v<T>) { value_ = std::move(value); }

    friend bool operator==(const ValueMessage& left, const ValueMessage& right) {
        return left.value_ == right.value_;
    }

protected:
    ValueMessage() = default;
    explicit ValueMessage(Argument value) : value_(value) {}
    ValueMessage(const ValueMessage&) = default;
    ValueMessage& operator=(const ValueMessage&) = default;

private:
    T value_{};
};

}  // namespace Varnhold::Server::Communication::Messages
