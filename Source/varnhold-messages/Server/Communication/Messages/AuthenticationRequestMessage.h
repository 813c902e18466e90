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

namespace Extensions {
class BinaryAuthenticationRequestMessageDecoderExtension;
class JsonAuthenticationRequestMessageDecoderExtension;
}  // namespace Extensions

class VARNHOLD_EXPORT AuthenticationRequestMessage final : public Message {
public:
    AuthenticationRequestMessage();
    // Checks the user name, then the ticket: QX::IllegalArgumentException (-50) "Invalid username: username
    // is empty." or "Invalid ticket: ticket is empty.".
    AuthenticationRequestMessage(const QX::UniString& username, const Varnhold::Commons::DataBuffer<unsigned char>& ticket);
    AuthenticationRequestMessage(const AuthenticationRequestMessage& other);
    AuthenticationRequestMessage& operator=(const AuthenticationRequestMessage& other);
    ~AuthenticationRequestMessage() override;

    const QX::UniString& GetUsername() const noexcept { return username_; }
    const Varnhold::Commons::DataBuffer<unsigned char>& GetTicket() const noexcept { return ticket_; }
    // QX::IllegalArgumentException (-50) "Invalid username: username is empty."; the user name is then unchanged.
    void SetUsername(const QX::UniString& username);
    // QX::IllegalArgumentException (-50) "Invalid ticket: ticket is empty."; the ticket is then unchanged.
    void SetTicket(const Varnhold::Commons::DataBuffer<unsigned char>& ticket);

    friend bool operator==(const AuthenticationRequestMessage& left, const AuthenticationRequestMessage& right) {
        return left.username_ == right.username_ && left.ticket_ == right.ticket_;
    }

private:
    // The decoders check what they read before they store it, and store a ticket that is empty on the wire.
    friend class Extensions::BinaryAuthenticationRequestMessageDecoderExtension;
    friend class Extensions::JsonAuthenticationRequestMessageDecoderExtension;
    static void CheckUsername(const QX::UniString& username);
    static void CheckTicket(const Varnhold::Commons::DataBuffer<unsigned char>& ticket);
    void Store(QX::UniString& username, Varnhold::Commons::DataBuffer<unsigned char>& ticket) noexcept;

    QX::UniString username_;
    Varnhold::Commons::DataBuffer<unsigned char> ticket_;
};

}  // namespace Varnhold::Server::Communication::Messages
