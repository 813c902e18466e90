// ErrorReasons: the reason words that both ends of the channel use in errors.
#pragma once

namespace Varnhold::Server::Communication::Messages {

class ErrorReasons final {
public:
    static constexpr const char* const AccessControlTicketExpiredError = "AccessControlTicketExpired";
    static constexpr const char* const AuthenticationRequiredError = "AuthenticationRequired";
    static constexpr const char* const AuthenticationFailedError = "AuthenticationFailed";
    static constexpr const char* const AccessDeniedError = "AccessDenied";
    static constexpr const char* const GenericError = "GenericError";
};

}  // namespace Varnhold::Server::Communication::Messages
