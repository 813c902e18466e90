// Communication::ServiceVersion: the version of a service's interface as major, minor and patch numbers.
//
// On a typed channel a version is three 32-bit unsigned numbers in the order major, minor, patch.
//
//   Communication::ServiceVersion version(1, 2, 3);
//   version.Write(output);  // 00000001 00000002 00000003 in network byte order
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"

namespace Communication {

class VARNHOLD_EXPORT ServiceVersion final {
public:
    // Version 0.0.0.
    ServiceVersion() noexcept = default;
    ServiceVersion(unsigned int majorVersion, unsigned int minorVersion, unsigned int patchVersion) noexcept
        : major_(majorVersion), minor_(minorVersion), patch_(patchVersion) {}
    ServiceVersion(const ServiceVersion&) noexcept = default;
    ServiceVersion(ServiceVersion&&) noexcept = default;
    ServiceVersion& operator=(const ServiceVersion&) noexcept = default;
    ServiceVersion& operator=(ServiceVersion&&) noexcept = default;
    ~ServiceVersion() = default;

    unsigned int GetMajorVersion() const noexcept { return major_; }
    void SetMajorVersion(unsigned int majorVersion) noexcept { major_ = majorVersion; }
    unsigned int GetMinorVersion() const noexcept { return minor_; }
    void SetMinorVersion(unsigned int minorVersion) noexcept { minor_ = minorVersion; }
    unsigned int GetPatchVersion() const noexcept { return patch_; }
    void SetPatchVersion(unsigned int patchVersion) noexcept { patch_ = patchVersion; }

    void Swap(ServiceVersion& other) noexcept;

    // Writes major, minor and patch as 32-bit numbers. Throws what the channel throws.
    void Write(QX::OChannelX& channel) const;
    // Reads what Write wrote. Throws what the channel throws: QX::IOException (-7003) when the input ends
    // early. The version is unchanged after a failure.
    void Read(QX::IChannelX& channel);

    friend bool operator==(const ServiceVersion& left, const ServiceVersion& right) noexcept {
        return left.major_ == right.major_ && left.minor_ == right.minor_ && left.patch_ == right.patch_;
    }

private:
    unsigned int major_ = 0;
    unsigned int minor_ = 0;
    unsigned int patch_ = 0;
};

}  // namespace Communication
