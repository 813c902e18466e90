// JsonDataContainerMessageDecoderExtension: reads and checks the envelope of a JSON data container message.
//
// The document must be an object whose "data-content-type" is exactly (case-sensitively) the target
// message's own JSON content type; its "data" is handed to DecodeData. Failures of the JSON library become
// MessageCodecException "Failed to decode message." (-7003), with a cause such as "Failed to parse json data
// container: object expected." or "Failed to parse json data container: invalid data content type found:
// '<document's>' expected: '<target's>'." (the document's text escaped and cut short by QX::EscapedText).
// What the message holds after a failure is up to DecodeData; the envelope checks change nothing.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/JsonMessageDecoderContext.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT JsonDataContainerMessageDecoderExtension : public MessageDecoderExtension {
public:
    ~JsonDataContainerMessageDecoderExtension() override;

    void Decode(QX::IBinaryChannel& channel, Message& message) const override;
    // Reads the payload value that the context holds and stores it into `message`.
    virtual void DecodeData(const JsonMessageDecoderContext& context, Message& message) const = 0;

protected:
    JsonDataContainerMessageDecoderExtension() noexcept = default;
    JsonDataContainerMessageDecoderExtension(const JsonDataContainerMessageDecoderExtension&) noexcept =
        default;
    JsonDataContainerMessageDecoderExtension& operator=(
        const JsonDataContainerMessageDecoderExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
