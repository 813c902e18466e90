/*
 * Implements BinaryMessage's construction and SetContent, both of which pass the reference through
 * CheckContent, so neither can store a null reference. Copying and assignment are defaulted and
 * share the content.
 */
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"

#include "varnhold-messages/QX/IllegalArgumentException.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

// Returns its argument unchanged so that it fits in a member initializer, and throws before
// anything is stored.
const QX::Ref<BinaryMessageContent, QX::Counter>& CheckContent(
    const QX::Ref<BinaryMessageContent, QX::Counter>& content) {
    if (content.IsNull()) {
        QX_THROW(QX::IllegalArgumentException, "Server/Communication/Messages/BinaryMessage",
                 "Invalid binary message content: content is null.");
    }
    return content;
}

}  // namespace

BinaryMessage::BinaryMessage(const QX::Ref<BinaryMessageContent, QX::Counter>& content)
    : content_(CheckContent(content)) {}
BinaryMessage::BinaryMessage(const BinaryMessage& source) = default;
BinaryMessage& BinaryMessage::operator=(const BinaryMessage& source) = default;
BinaryMessage::~BinaryMessage() = default;

void BinaryMessage::SetContent(const QX::Ref<BinaryMessageContent, QX::Counter>& content) {
    // The assignment runs only after the check passes, so a refused null leaves the old content in
    // place.
    content_ = CheckContent(content);
}

}  // namespace Varnhold::Server::Communication::Messages
