// MessageCodecFactory: the only way to obtain a MessageCodec.
//
//   QX::Ref<MessageCodec, QX::AtomicCounter> codec =
//   MessageCodecFactory::CreateCodec(JsonMessageFormat::GetInstance()); QX::Ref<MessageCodec,
//   QX::AtomicCounter> same = MessageCodecFactory::CreateCodec(QX::UniString("json"));
#pragma once

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"
#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageCodecFactory final {
public:
    MessageCodecFactory() = delete;

    // A codec for the format id. QX::IllegalArgumentException (-50) "Invalid format: format is empty." for
    // an empty id. An id that names no format is accepted; every operation of such a codec then raises the
    // codec's "extension is not found" MessageCodecException.
    static QX::Ref<MessageCodec, QX::AtomicCounter> CreateCodec(const QX::UniString& format);
    // A codec for the format's id.
    static QX::Ref<MessageCodec, QX::AtomicCounter> CreateCodec(const MessageFormat& format);
};

}  // namespace Varnhold::Server::Communication::Messages
