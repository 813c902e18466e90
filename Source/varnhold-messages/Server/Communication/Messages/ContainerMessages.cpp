#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"

namespace Varnhold::Server::Communication::Messages {

JsonDataContainerBooleanMessage::JsonDataContainerBooleanMessage() = default;
JsonDataContainerBooleanMessage::JsonDataContainerBooleanMessage(bool value) : value_(value) {}
JsonDataContainerBooleanMessage::JsonDataContainerBooleanMessage(const JsonDataContainerBooleanMessage& other) =
    default;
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

JsonDetailedErrorMessage::Details::Details(const QX::UniString& message_, const QX::UniString& reason_,
                                           const QX::UniString& dataContentType_,
                                           const QX::Ref<JSON::Value, QX::Counter>& data_)
    : message(message_), reason(reason_), dataContentType(dataContentType_), data(data_) {}
JsonDetailedErrorMessage::Details::Details(const Details& other) = default;
JsonDetailedErrorMessage::Details& JsonDetailedErrorMessage::Details::operator=(const Details& other) = default;
JsonDetailedErrorMessage::Details::~Details() = default;

JsonDetailedErrorMessage::JsonDetailedErrorMessage() = default;
JsonDetailedErrorMessage::JsonDetailedErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage)
    : errorMessage_(errorMessage), errorCode_(errorCode) {}
JsonDetailedErrorMessage::JsonDetailedErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage,
                                                   const Details& details)
    : errorMessage_(errorMessage), errorCode_(errorCode), details_(details) {}
JsonDetailedErrorMessage::JsonDetailedErrorMessage(const JsonDetailedErrorMessage& other) = default;
JsonDetailedErrorMessage& JsonDetailedErrorMessage::operator=(const JsonDetailedErrorMessage& other) = default;
JsonDetailedErrorMessage::~JsonDetailedErrorMessage() = default;

void JsonDetailedErrorMessage::SetErrorMessage(const QX::UniString& errorMessage) { errorMessage_ = errorMessage; }

const JsonDetailedErrorMessage::Details& JsonDetailedErrorMessage::GetDetails() const {
    if (!details_) {
        QX_THROW(QX::IllegalReferenceException, "Server/Communication/Messages/JsonDetailedErrorMessage",
                 "Invalid reference: the message has no details.");
    }
    return *details_;
}

void JsonDetailedErrorMessage::SetDetails(const Details& details) { details_ = details; }

void JsonDetailedErrorMessage::ClearDetails() noexcept { details_.reset(); }

}  // namespace Varnhold::Server::Communication::Messages
