/*
 * Defines the out-of-line members of three messages: a boolean data-container message, a
 * service-version data-container message and a detailed error message. The two container messages
 * only store and copy their value. The error message holds a code, a text and an optional Details
 * block (message, reason, data content type and a counted JSON data reference). GetDetails raises
 * while no block is set, so a caller either checks first or calls SetDetails. ClearDetails empties
 * the block again.
 */
#include <utility>

#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"

namespace Varnhold::Server::Communication::Messages {

JsonDataContainerBooleanMessage::JsonDataContainerBooleanMessage() = default;
JsonDataContainerBooleanMessage::JsonDataContainerBooleanMessage(bool value) : value_(value) {}
JsonDataContainerBooleanMessage::JsonDataContainerBooleanMessage(
    const JsonDataContainerBooleanMessage& other) = default;
JsonDataContainerBooleanMessage& JsonDataContainerBooleanMessage::operator=(
    const JsonDataContainerBooleanMessage& other) = default;
JsonDataContainerBooleanMessage::~JsonDataContainerBooleanMessage() = default;

JsonDataContainerServiceVersionMessage::JsonDataContainerServiceVersionMessage() = default;
JsonDataContainerServiceVersionMessage::JsonDataContainerServiceVersionMessage(
    const ::Communication::ServiceVersion& value)
    : value_(value) {}
JsonDataContainerServiceVersionMessage::JsonDataContainerServiceVersionMessage(
    const JsonDataContainerServiceVersionMessage& other) = default;
JsonDataContainerServiceVersionMessage& JsonDataContainerServiceVersionMessage::operator=(
    const JsonDataContainerServiceVersionMessage& other) = default;
JsonDataContainerServiceVersionMessage::~JsonDataContainerServiceVersionMessage() = default;

// The parameters are taken by value and moved into the members. A caller that passes temporaries
// or uses std::move therefore avoids copying the strings and the JSON reference.
JsonDetailedErrorMessage::Details::Details(QX::UniString message_, QX::UniString reason_,
                                           QX::UniString dataContentType_,
                                           QX::Ref<JSON::Value, QX::Counter> data_) noexcept
    : message(std::move(message_)),
      reason(std::move(reason_)),
      dataContentType(std::move(dataContentType_)),
      data(std::move(data_)) {}
JsonDetailedErrorMessage::Details::Details(const Details& other) = default;
JsonDetailedErrorMessage::Details::Details(Details&& other) noexcept = default;
JsonDetailedErrorMessage::Details& JsonDetailedErrorMessage::Details::operator=(const Details& other) =
    default;
JsonDetailedErrorMessage::Details& JsonDetailedErrorMessage::Details::operator=(Details&& other) noexcept =
    default;
JsonDetailedErrorMessage::Details::~Details() = default;

JsonDetailedErrorMessage::JsonDetailedErrorMessage() = default;
// details_ stays empty in this constructor, so GetDetails raises until SetDetails is called.
JsonDetailedErrorMessage::JsonDetailedErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage)
    : errorMessage_(errorMessage), errorCode_(errorCode) {}
JsonDetailedErrorMessage::JsonDetailedErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage,
                                                   const Details& details)
    : errorMessage_(errorMessage), errorCode_(errorCode), details_(details) {}
JsonDetailedErrorMessage::JsonDetailedErrorMessage(const JsonDetailedErrorMessage& other) = default;
JsonDetailedErrorMessage& JsonDetailedErrorMessage::operator=(const JsonDetailedErrorMessage& other) =
    default;
JsonDetailedErrorMessage::~JsonDetailedErrorMessage() = default;

void JsonDetailedErrorMessage::SetErrorMessage(QX::UniString errorMessage) noexcept {
    errorMessage_ = std::move(errorMessage);
}

// Raises QX::IllegalReferenceException instead of dereferencing an empty holder. Example: a
// message built from a code and a text alone raises here.
const JsonDetailedErrorMessage::Details& JsonDetailedErrorMessage::GetDetails() const {
    if (!details_) {
        QX_THROW(QX::IllegalReferenceException, "Server/Communication/Messages/JsonDetailedErrorMessage",
                 "Invalid reference: the message has no details.");
    }
    return *details_;
}

JsonDetailedErrorMessage::Details& JsonDetailedErrorMessage::GetDetails() {
    // Reuses the const overload so the empty check lives in one place. The cast only removes the
    // const that std::as_const just added, because this overload is reached through a non-const
    // message.
    return const_cast<Details&>(std::as_const(*this).GetDetails());
}

// Replaces any details already set. Taking the block by value lets a caller move a Details in.
void JsonDetailedErrorMessage::SetDetails(Details details) noexcept {
    details_ = std::move(details);
}

// After this call, GetDetails raises again until SetDetails is called.
void JsonDetailedErrorMessage::ClearDetails() noexcept {
    details_.reset();
}

}  // namespace Varnhold::Server::Communication::Messages
