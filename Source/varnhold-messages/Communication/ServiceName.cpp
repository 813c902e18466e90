#include "varnhold-messages/Communication/ServiceName.h"

#include <utility>

namespace Communication {

void ServiceName::Write(QX::OChannelX& channel) const {
    channel.Write(name_);
}

void ServiceName::Read(QX::IChannelX& channel) {
    channel.Read(name_);  // unchanged when the read fails
}

}  // namespace Communication
