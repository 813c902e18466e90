// AbstractMessageFormat: a format that holds its content-type suffix and id as values.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"

namespace Varnhold::Server::Communication::Messages {

// Derived formats pass their suffix and id to the protected constructor; the class keeps them as
// two UniString members for the overriding getters and declares its own copy and move operations.
class VARNHOLD_EXPORT AbstractMessageFormat : public MessageFormat {
public:
    AbstractMessageFormat(const AbstractMessageFormat& other);
    AbstractMessageFormat(AbstractMessageFormat&& other) noexcept;
    AbstractMessageFormat& operator=(const AbstractMessageFormat& other);
    AbstractMessageFormat& operator=(AbstractMessageFormat&& other) noexcept;
    ~AbstractMessageFormat() override;

    const QX::UniString& GetContentTypeSuffix() const override;
    const QX::UniString& GetId() const override;

protected:
    // Protected, so only a derived format can construct one.
    AbstractMessageFormat(const QX::UniString& contentTypeSuffix, const QX::UniString& id);

private:
    QX::UniString contentTypeSuffix_;
    QX::UniString id_;
};

}  // namespace Varnhold::Server::Communication::Messages
