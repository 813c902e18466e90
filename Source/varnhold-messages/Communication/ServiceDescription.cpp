#include "varnhold-messages/Communication/ServiceDescription.h"

namespace Communication {

void ServiceDescription::Swap(ServiceDescription& other) noexcept {
    name_.Swap(other.name_);
    version_.Swap(other.version_);
}

void ServiceDescription::Write(QX::OChannelX& channel) const {
    name_.Write(channel);
    version_.Write(channel);
}

void ServiceDescription::Read(QX::IChannelX& channel) {
    // Both parts are read before either is stored, so a version cut short keeps the old name too.
    ServiceName name;
    name.Read(channel);
    ServiceVersion version;
    version.Read(channel);
    name_.Swap(name);
    version_ = version;
}

}  // namespace Communication
