// ErrorMessage: a failure carried back over the channel as a numeric code and a human-readable text.
//
// Any code and any text are valid, the empty text included.
//
//   ErrorMessage error(404, QX::UniString("Service not found."));
#pragma once

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT ErrorMessage final : public Message {
public:
    // Empty text, code 0.
    ErrorMessage();
    ErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage);
    ErrorMessage(const ErrorMessage& other);
    ErrorMessage& operator=(const ErrorMessage& other);
    ~ErrorMessage() override;

    unsigned int GetErrorCode() const noexcept { return errorCode_; }
    void SetErrorCode(unsigned int errorCode) noexcept { errorCode_ = errorCode; }
    const QX::UniString& GetErrorMessage() const noexcept { return errorMessage_; }
    // The text itself, to change it in the storage it has (as a decoder does for each message it reuses).
    QX::UniString& GetErrorMessage() noexcept { return errorMessage_; }
    // Replaces the text; an rvalue argument is moved in, not copied.
    void SetErrorMessage(QX::UniString errorMessage) noexcept;

    friend bool operator==(const ErrorMessage& left, const ErrorMessage& right) {
        return left.errorCode_ == right.errorCode_ && left.errorMessage_ == right.errorMessage_;
    }

private:
    QX::UniString errorMessage_;
    unsigned int errorCode_ = 0;
};

}  // namespace Varnhold::Server::Communication::Messages
