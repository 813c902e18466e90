// AuthenticationRequestMessage: a user name and an opaque ticket (bytes the library does not interpret).
//
// A user name or ticket set through the value constructor or a setter is never empty. The default
// constructor leaves both empty, and copies copy them as they are.
//
//   AuthenticationRequestMessage request(QX::UniString("alice"), ticket);
#pragma once

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT AuthenticationRequestMessage final : public Message {
public:
    AuthenticationRequestMessage();
    // Checks the user name, then the ticket: QX::IllegalArgumentException (-50) "Invalid username: username
    // is empty." or "Invalid ticket: ticket is empty.".
    AuthenticationRequestMessage(const QX::UniString& username,
                                 const Varnhold::Commons::DataBuffer<unsigned char>& ticket);
    AuthenticationRequestMessage(const AuthenticationRequestMessage& other);
    AuthenticationRequestMessage& operator=(const AuthenticationRequestMessage& other);
    ~AuthenticationRequestMessage() override;

    const QX::UniString& GetUsername() const noexcept { return username_; }
    const Varnhold::Commons::DataBuffer<unsigned char>& GetTicket() const noexcept { return ticket_; }
    // QX::IllegalArgumentException (-50) "Invalid username: username is empty."; the user name is then
    // unchanged. An rvalue argument is moved in, not copied.
    void SetUsername(QX::UniString username);
    // QX::IllegalArgumentException (-50) "Invalid ticket: ticket is empty."; the ticket is then unchanged.
    // An rvalue argument is moved in, not copied.
    void SetTicket(Varnhold::Commons::DataBuffer<unsigned char> ticket);
    // Exchange the user name or the ticket with `username` or `ticket`, checked as the setters check them
    // (nothing changes when refused): the old value's storage goes back to the caller, so that a decoder
    // filling one message after another can reuse it.
    void SwapUsername(QX::UniString& username);
    void SwapTicket(Varnhold::Commons::DataBuffer<unsigned char>& ticket);
    // Empties the ticket, as after default construction: a request decoded from a payload without a ticket
    // holds none.
    void ClearTicket() noexcept;

    // Raise what SetUsername and SetTicket raise for the value, and store nothing. A caller that stores both
    // values checks both first, so that a refused request leaves the message unchanged.
    static void CheckUsername(const QX::UniString& username);
    static void CheckTicket(const Varnhold::Commons::DataBuffer<unsigned char>& ticket);

    friend bool operator==(const AuthenticationRequestMessage& left,
                           const AuthenticationRequestMessage& right) {
        return left.username_ == right.username_ && left.ticket_ == right.ticket_;
    }

private:
    QX::UniString username_;
    Varnhold::Commons::DataBuffer<unsigned char> ticket_;
};

}  // namespace Varnhold::Server::Communication::Messages
