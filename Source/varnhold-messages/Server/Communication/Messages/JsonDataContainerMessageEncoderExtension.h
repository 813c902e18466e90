// JsonDataContainerMessageEncoderExtension: writes the envelope of a JSON data container message.
//
// The document is {"data-content-type":"<the message's own JSON content type>","data":<payload>}; a concrete
// container supplies only EncodeData, which writes the payload as exactly one JSON value. Failures of the
// JSON library, in the envelope or in EncodeData, become MessageCodecException "Failed to encode message."
// (-7003) with the JSON library's exception as cause.
#pragma once

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageEncoderContext.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT JsonDataContainerMessageEncoderExtension : public MessageEncoderExtension {
public:
    ~JsonDataContainerMessageEncoderExtension() override;

    void Encode(QX::OBinaryChannel& channel, const Message& message) const override;
    // Writes the payload of `message` as one JSON value through the context's writer.
    virtual void EncodeData(JsonMessageEncoderContext& context, const Message& message) const = 0;

    // The content type that the message's own JSON content-type extension answers, the extension being the
    // one that the message's GetExtension answers for the key of that kind and "json"; empty when there is
    // none.
    static QX::UniString GetDataContentType(const Message& message);

protected:
    JsonDataContainerMessageEncoderExtension() noexcept = default;
    JsonDataContainerMessageEncoderExtension(const JsonDataContainerMessageEncoderExtension&) noexcept =
        default;
    JsonDataContainerMessageEncoderExtension& operator=(
        const JsonDataContainerMessageEncoderExtension&) noexcept = default;
};

}  // namespace Varnhold::Server::Communication::Messages
