#include "varnhold-messages/Communication/ServiceVersion.h"

#include <utility>

namespace Communication {

void ServiceVersion::Swap(ServiceVersion& other) noexcept {
    std::swap(major_, other.major_);
    std::swap(minor_, other.minor_);
    std::swap(patch_, other.patch_);
}

void ServiceVersion::Write(QX::OChannelX& channel) const {
    channel.Write(major_);
    channel.Write(minor_);
    channel.Write(patch_);
}

void ServiceVersion::Read(QX::IChannelX& channel) {
    // Locals first: a read that fails halfway must not leave a mixed version behind.
    const unsigned int majorVersion = channel.ReadUInt32();
    const unsigned int minorVersion = channel.ReadUInt32();
    const unsigned int patchVersion = channel.ReadUInt32();
    major_ = majorVersion;
    minor_ = minorVersion;
    patch_ = patchVersion;
}

}  // namespace Communication
