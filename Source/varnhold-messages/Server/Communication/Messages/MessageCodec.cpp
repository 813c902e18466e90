/*
 * Gives the counted-reference overloads of Encode and Decode: each rejects a null reference with
 * QX::IllegalArgumentException before any extension is looked up, then passes the referenced
 * channel to the plain-channel overload that the concrete codec implements.
 */
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"

#include "varnhold-messages/QX/IllegalArgumentException.h"

namespace Varnhold::Server::Communication::Messages {
namespace {
constexpr const char* Source = "Server/Communication/Messages/MessageCodec";
}

MessageCodec::~MessageCodec() = default;

void MessageCodec::Encode(const QX::Ref<QX::OBinaryChannel, QX::AtomicCounter>& channel,
                          const Message& message) const {
    if (channel.IsNull()) {
        QX_THROW(QX::IllegalArgumentException, Source, "Invalid output channel: channel is null.");
    }
    // Virtual dispatch reaches the derived codec's plain-channel Encode, so a subclass that
    // overrides only that overload serves both.
    Encode(*channel.Get(), message);
}

void MessageCodec::Decode(const QX::Ref<QX::IBinaryChannel, QX::AtomicCounter>& channel,
                          Message& message) const {
    if (channel.IsNull()) {
        QX_THROW(QX::IllegalArgumentException, Source, "Invalid input channel: channel is null.");
    }
    Decode(*channel.Get(), message);
}

}  // namespace Varnhold::Server::Communication::Messages
