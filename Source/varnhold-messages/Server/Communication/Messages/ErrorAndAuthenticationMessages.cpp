/*
 * Defines the error message and the two authentication messages, whose checking constructors and
 * setters reject an empty username, ticket or user id. Each setter or swap checks its argument
 * before storing it, so a rejected value raises QX::IllegalArgumentException and leaves the
 * message unchanged. Copy, assignment and destruction are defaulted.
 */
#include <utility>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationResultMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"

namespace Varnhold::Server::Communication::Messages {

ErrorMessage::ErrorMessage() = default;
// Initialisers follow the members' declaration order, text before code.
ErrorMessage::ErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage)
    : errorMessage_(errorMessage), errorCode_(errorCode) {}
ErrorMessage::ErrorMessage(const ErrorMessage& other) = default;
ErrorMessage& ErrorMessage::operator=(const ErrorMessage& other) = default;
ErrorMessage::~ErrorMessage() = default;
void ErrorMessage::SetErrorMessage(QX::UniString errorMessage) noexcept {
    errorMessage_ = std::move(errorMessage);
}

namespace {
constexpr const char* RequestSource = "Server/Communication/Messages/AuthenticationRequestMessage";
constexpr const char* ResultSource = "Server/Communication/Messages/AuthenticationResultMessage";
}  // namespace

// Default construction leaves the username and ticket empty, which the checking constructor would
// reject.
AuthenticationRequestMessage::AuthenticationRequestMessage() = default;

AuthenticationRequestMessage::AuthenticationRequestMessage(
    const QX::UniString& username, const Varnhold::Commons::DataBuffer<unsigned char>& ticket)
    : username_(username), ticket_(ticket) {
    // The checks run on the stored copies, and a throw here discards the half-built message.
    CheckUsername(username_);
    CheckTicket(ticket_);
}

AuthenticationRequestMessage::AuthenticationRequestMessage(const AuthenticationRequestMessage& other) =
    default;
AuthenticationRequestMessage& AuthenticationRequestMessage::operator=(
    const AuthenticationRequestMessage& other) = default;
AuthenticationRequestMessage::~AuthenticationRequestMessage() = default;

void AuthenticationRequestMessage::CheckUsername(const QX::UniString& username) {
    if (username.IsEmpty()) {
        QX_THROW(QX::IllegalArgumentException, RequestSource, "Invalid username: username is empty.");
    }
}

void AuthenticationRequestMessage::CheckTicket(const Varnhold::Commons::DataBuffer<unsigned char>& ticket) {
    if (ticket.IsEmpty()) {
        QX_THROW(QX::IllegalArgumentException, RequestSource, "Invalid ticket: ticket is empty.");
    }
}

// Taken by value so an rvalue is moved in. The check comes before the move, so a rejected value
// leaves the username as it was.
void AuthenticationRequestMessage::SetUsername(QX::UniString username) {
    CheckUsername(username);
    username_ = std::move(username);
}

void AuthenticationRequestMessage::SetTicket(Varnhold::Commons::DataBuffer<unsigned char> ticket) {
    CheckTicket(ticket);
    ticket_ = std::move(ticket);
}

// On success the caller's argument receives the previous username.
void AuthenticationRequestMessage::SwapUsername(QX::UniString& username) {
    CheckUsername(username);
    username_.Swap(username);
}

void AuthenticationRequestMessage::SwapTicket(Varnhold::Commons::DataBuffer<unsigned char>& ticket) {
    CheckTicket(ticket);
    ticket_.Swap(ticket);
}

// Not checked: the ticket is empty afterwards, a state the constructor and setters refuse to
// enter.
void AuthenticationRequestMessage::ClearTicket() noexcept {
    ticket_ = Varnhold::Commons::DataBuffer<unsigned char>();
}

AuthenticationResultMessage::AuthenticationResultMessage() = default;

AuthenticationResultMessage::AuthenticationResultMessage(const QX::UniString& userId) : userId_(userId) {
    if (userId_.IsEmpty()) {
        QX_THROW(QX::IllegalArgumentException, ResultSource, "Invalid user id: id is empty.");
    }
}

AuthenticationResultMessage::AuthenticationResultMessage(const AuthenticationResultMessage& other) = default;
AuthenticationResultMessage& AuthenticationResultMessage::operator=(
    const AuthenticationResultMessage& other) = default;
AuthenticationResultMessage::~AuthenticationResultMessage() = default;

// Reuses SwapUserId on the by-value parameter, so its check and exchange apply and the old id is
// destroyed with the parameter.
void AuthenticationResultMessage::SetUserId(QX::UniString userId) {
    SwapUserId(userId);
}

void AuthenticationResultMessage::SwapUserId(QX::UniString& userId) {
    // Same check and message text as the constructor.
    if (userId.IsEmpty()) {
        QX_THROW(QX::IllegalArgumentException, ResultSource, "Invalid user id: id is empty.");
    }
    userId_.Swap(userId);
}

}  // namespace Varnhold::Server::Communication::Messages
