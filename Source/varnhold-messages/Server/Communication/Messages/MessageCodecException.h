// MessageCodecException: a message that cannot be encoded or decoded, or a codec without an extension
// for a message's class. Error code -7003 unless given otherwise.
//
// JSON extensions raise it in place of the JSON library's exception, which becomes its cause:
//   catch (const JSON::JSONException& e) {
//       throw MessageCodecException("Failed to decode boolean message.", Source, __LINE__, e, -7003);
//   }
#pragma once

#include "varnhold-messages/QX/GeneralException.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MessageCodecException : public virtual QX::GeneralException {
    QX_EXCEPTION_CLASS(MessageCodecException, QX::GeneralException, -7003)
};

}  // namespace Varnhold::Server::Communication::Messages
