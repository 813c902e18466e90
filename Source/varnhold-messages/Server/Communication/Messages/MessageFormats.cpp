/*
 * Implements the message formats: AbstractMessageFormat keeps a content-type suffix and an id and
 * returns references to them, and the binary and JSON formats are singletons that fill both
 * strings from their own ContentTypeSuffix and Id constants.
 */
#include "varnhold-messages/Server/Communication/Messages/AbstractMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"

namespace Varnhold::Server::Communication::Messages {

MessageFormat::~MessageFormat() = default;

AbstractMessageFormat::AbstractMessageFormat(const QX::UniString& contentTypeSuffix, const QX::UniString& id)
    : contentTypeSuffix_(contentTypeSuffix), id_(id) {}
AbstractMessageFormat::AbstractMessageFormat(const AbstractMessageFormat& other) = default;
AbstractMessageFormat::AbstractMessageFormat(AbstractMessageFormat&& other) noexcept = default;
AbstractMessageFormat& AbstractMessageFormat::operator=(const AbstractMessageFormat& other) = default;
AbstractMessageFormat& AbstractMessageFormat::operator=(AbstractMessageFormat&& other) noexcept = default;
AbstractMessageFormat::~AbstractMessageFormat() = default;

// The reference points into this object, so it stays valid only while the format lives; for the
// singletons that is until exit.
const QX::UniString& AbstractMessageFormat::GetContentTypeSuffix() const {
    return contentTypeSuffix_;
}
const QX::UniString& AbstractMessageFormat::GetId() const {
    return id_;
}

const BinaryMessageFormat& BinaryMessageFormat::GetInstance() {
    // A function-local static is built on its first call, once even with concurrent callers, so
    // code in other sources may ask for it during load whatever their initialization order.
    static const BinaryMessageFormat instance;
    return instance;
}
BinaryMessageFormat::BinaryMessageFormat()
    : AbstractMessageFormat(QX::UniString(ContentTypeSuffix), QX::UniString(Id)) {}
BinaryMessageFormat::BinaryMessageFormat(const BinaryMessageFormat& other) = default;
BinaryMessageFormat& BinaryMessageFormat::operator=(const BinaryMessageFormat& other) = default;
BinaryMessageFormat::~BinaryMessageFormat() = default;

const JsonMessageFormat& JsonMessageFormat::GetInstance() {
    static const JsonMessageFormat instance;
    return instance;
}
JsonMessageFormat::JsonMessageFormat()
    : AbstractMessageFormat(QX::UniString(ContentTypeSuffix), QX::UniString(Id)) {}
JsonMessageFormat::JsonMessageFormat(const JsonMessageFormat& other) = default;
JsonMessageFormat& JsonMessageFormat::operator=(const JsonMessageFormat& other) = default;
JsonMessageFormat::~JsonMessageFormat() = default;

}  // namespace Varnhold::Server::Communication::Messages
