// MessageHeaders: the header names that travel beside a payload.
#pragma once

namespace Varnhold::Server::Communication::Messages {

class MessageHeaders final {
public:
    // The header that carries the payload's content type (MessageCodec::GetContentType).
    static constexpr const char* const ContentTypeHeader = "content-type";
};

}  // namespace Varnhold::Server::Communication::Messages
