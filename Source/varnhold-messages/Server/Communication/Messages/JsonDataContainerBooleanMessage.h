// JsonDataContainerBooleanMessage: one flag, in the JSON data container
//   {"data-content-type":"application/vnd.kolvenmark.varnhold.generic-service-1.0.boolean-1.0+json",
//    "data":true}.
// It has no binary form.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

// Final, so no class can derive from it and change its equality.
class VARNHOLD_EXPORT JsonDataContainerBooleanMessage final : public Message {
public:
    JsonDataContainerBooleanMessage();
    // Explicit, so a bool never converts silently into a message.
    explicit JsonDataContainerBooleanMessage(bool value);
    JsonDataContainerBooleanMessage(const JsonDataContainerBooleanMessage& other);
    JsonDataContainerBooleanMessage& operator=(const JsonDataContainerBooleanMessage& other);
    ~JsonDataContainerBooleanMessage() override;

    bool GetValue() const noexcept { return value_; }
    void SetValue(bool value) noexcept { value_ = value; }

    // Compares only the flag and nothing from the Message base.
    friend bool operator==(const JsonDataContainerBooleanMessage& left,
                           const JsonDataContainerBooleanMessage& right) {
        return left.value_ == right.value_;
    }

private:
    // The in-class initializer gives false to every constructor that does not set the flag itself.
    bool value_ = false;
};

}  // namespace Varnhold::Server::Communication::Messages
