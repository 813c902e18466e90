// JsonDataContainerServiceVersionMessage: a service version, in the JSON data container
// {"data-content-type":"application/vnd.kolvenmark.varnhold.generic-service-1.0.service-version-1.0+json",
//  "data":{"major-version":2,"minor-version":1,"patch-version":0}}. It has no binary form.
#pragma once

#include "varnhold-messages/Communication/ServiceVersion.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

// Final, so no class can derive from it and change its equality.
class VARNHOLD_EXPORT JsonDataContainerServiceVersionMessage final : public Message {
public:
    JsonDataContainerServiceVersionMessage();
    // Explicit, so a ServiceVersion never converts silently into a message.
    explicit JsonDataContainerServiceVersionMessage(const ::Communication::ServiceVersion& value);
    JsonDataContainerServiceVersionMessage(const JsonDataContainerServiceVersionMessage& other);
    JsonDataContainerServiceVersionMessage& operator=(const JsonDataContainerServiceVersionMessage& other);
    ~JsonDataContainerServiceVersionMessage() override;

    // The non-const overload lets a caller change the held version's fields in place, with no copy
    // and no SetValue call.
    const ::Communication::ServiceVersion& GetValue() const noexcept { return value_; }
    ::Communication::ServiceVersion& GetValue() noexcept { return value_; }
    // noexcept: if copying a ServiceVersion throws, the program terminates instead of passing the
    // exception on.
    void SetValue(const ::Communication::ServiceVersion& value) noexcept { value_ = value; }

    // Delegates to ServiceVersion's own equality, so two messages are equal exactly when that
    // comparison says their versions are. Nothing from the Message base is compared.
    friend bool operator==(const JsonDataContainerServiceVersionMessage& left,
                           const JsonDataContainerServiceVersionMessage& right) {
        return left.value_ == right.value_;
    }

private:
    ::Communication::ServiceVersion value_;
};

}  // namespace Varnhold::Server::Communication::Messages
