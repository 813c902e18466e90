// JsonDetailedErrorMessage: an error code and text with optional structured details (a second text, a
// reason word and an optional typed payload as a JSON value with its own content type). JSON only; it
// travels in the JSON data container, its payload being
//   {"error-message":"...","error-code":5,"details":{"message":"...","reason":"GenericError",
//    "data-content-type":"...","data":<any JSON value>}}
// where "details" appears only when the message has details, and "data-content-type" and "data" only when
// the details carry both a content type and a value. A decode stores what the document holds: one without
// "details" leaves the message without details, whatever it held before.
//
//   JsonDetailedErrorMessage error(5, QX::UniString("Lookup failed."),
//       JsonDetailedErrorMessage::Details(QX::UniString(), QX::UniString("GenericError"), QX::UniString(),
//       {}));
#pragma once

#include <optional>

#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT JsonDetailedErrorMessage final : public Message {
public:
    // The details of an error. The payload `data` is shared, not copied; it is null when there is none,
    // and `dataContentType` is then normally empty. Nothing is checked. Rvalue arguments are moved in.
    class VARNHOLD_EXPORT Details final {
    public:
        Details(QX::UniString message, QX::UniString reason, QX::UniString dataContentType,
                QX::Ref<JSON::Value, QX::Counter> data) noexcept;
        Details(const Details& other);
        Details(Details&& other) noexcept;
        Details& operator=(const Details& other);
        Details& operator=(Details&& other) noexcept;
        ~Details();

        QX::UniString message;
        QX::UniString reason;
        QX::UniString dataContentType;
        QX::Ref<JSON::Value, QX::Counter> data;
    };

    // Empty text, code 0, no details.
    JsonDetailedErrorMessage();
    JsonDetailedErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage);
    JsonDetailedErrorMessage(unsigned int errorCode, const QX::UniString& errorMessage,
                             const Details& details);
    JsonDetailedErrorMessage(const JsonDetailedErrorMessage& other);
    JsonDetailedErrorMessage& operator=(const JsonDetailedErrorMessage& other);
    ~JsonDetailedErrorMessage() override;

    unsigned int GetErrorCode() const noexcept { return errorCode_; }
    void SetErrorCode(unsigned int errorCode) noexcept { errorCode_ = errorCode; }
    const QX::UniString& GetErrorMessage() const noexcept { return errorMessage_; }
    // The text itself, to change it in the storage it has (as a decoder does for each message it reuses).
    QX::UniString& GetErrorMessage() noexcept { return errorMessage_; }
    // Replaces the text; an rvalue argument is moved in, not copied.
    void SetErrorMessage(QX::UniString errorMessage) noexcept;

    bool HasDetails() const noexcept { return details_.has_value(); }
    // The details. QX::IllegalReferenceException (-50) "Invalid reference: the message has no details." when
    // HasDetails answers false.
    const Details& GetDetails() const;
    Details& GetDetails();
    // Stores the details (an rvalue argument is moved in, not copied); they are present afterwards.
    void SetDetails(Details details) noexcept;
    // Removes the details; nothing happens when there are none.
    void ClearDetails() noexcept;

private:
    QX::UniString errorMessage_;
    unsigned int errorCode_ = 0;
    std::optional<Details> details_;
};

}  // namespace Varnhold::Server::Communication::Messages
