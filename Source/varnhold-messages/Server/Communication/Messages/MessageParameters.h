// MessageParameters: the parameter names that both ends of the channel use.
#pragma once

namespace Varnhold::Server::Communication::Messages {

class MessageParameters final {
public:
    static constexpr const char* const ConnectionIdParameter = "connection-id";
};

}  // namespace Varnhold::Server::Communication::Messages
