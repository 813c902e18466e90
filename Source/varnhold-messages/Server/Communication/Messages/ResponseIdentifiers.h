// ResponseIdentifiers: the words that tell a successful response from an error response.
#pragma once

namespace Varnhold::Server::Communication::Messages {

class ResponseIdentifiers final {
public:
    static constexpr const char* const SuccessResponse = "ok";
    static constexpr const char* const ErrorResponse = "error";
};

}  // namespace Varnhold::Server::Communication::Messages
