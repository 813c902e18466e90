// AuthenticationResultMessage: the user id that answers a successful authentication request.
//
// A user id set through the value constructor or the setter is never empty.
//
//   AuthenticationResultMessage result(QX::UniString("user-17"));
#pragma once

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT AuthenticationResultMessage final : public Message {
public:
    AuthenticationResultMessage();
    // QX::IllegalArgumentException (-50) "Invalid user id: id is empty.".
    explicit AuthenticationResultMessage(const QX::UniString& userId);
    AuthenticationResultMessage(const AuthenticationResultMessage& other);
    AuthenticationResultMessage& operator=(const AuthenticationResultMessage& other);
    ~AuthenticationResultMessage() override;

    const QX::UniString& GetUserId() const noexcept { return userId_; }
    // QX::IllegalArgumentException (-50) "Invalid user id: id is empty."; the user id is then unchanged.
    // An rvalue argument is moved in, not copied.
    void SetUserId(QX::UniString userId);
    // Exchanges the user id with `userId`, checked as SetUserId checks it (nothing changes when refused):
    // the old id's storage goes back to the caller, so that a decoder can reuse it.
    void SwapUserId(QX::UniString& userId);

    friend bool operator==(const AuthenticationResultMessage& left,
                           const AuthenticationResultMessage& right) {
        return left.userId_ == right.userId_;
    }

private:
    QX::UniString userId_;
};

}  // namespace Varnhold::Server::Communication::Messages
