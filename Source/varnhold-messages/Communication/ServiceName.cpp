#include "varnhold-messages/Communication/ServiceName.h"

#include <utility>

namespace Communication {

void ServiceName::Write(QX::OChannelX& channel) const {
    channel.Write(name_);
}

void ServiceName::Read(QX::IChannelX& channel) {
    QX::UniString name = channel.ReadString();
    name_ = std::move(name);
}

}  // namespace Communication
