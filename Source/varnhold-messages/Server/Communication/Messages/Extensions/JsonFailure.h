// RethrowJsonFailure: the one place where a JSON extension turns a failure of the JSON library into the
// message's MessageCodecException.
//
// A JSON extension runs its whole body through it with its fixed text and source tag; a caught
// JSON::JSONException becomes the cause of a MessageCodecException (-7003). Every other exception (a null
// reference for a document of the wrong shape, a refused value) passes unchanged. The exception names the
// caller's line beside the caller's source tag: `location` is the place of the call, not of this helper.
//
//   RethrowJsonFailure("Failed to decode boolean message.", Source, [&] { ... });
#pragma once

#include <utility>

#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/QX/SourceLocation.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

template <class Body>
decltype(auto) RethrowJsonFailure(const char* text, const char* sourceTag, Body&& body,
                                  QX::SourceLocation location = QX::SourceLocation::Current()) {
    try {
        return std::forward<Body>(body)();
    } catch (const JSON::JSONException& failure) {
        throw MessageCodecException(text, sourceTag, location.line(), failure, -7003);
    }
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
