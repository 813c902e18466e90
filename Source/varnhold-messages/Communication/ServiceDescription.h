// Communication::ServiceDescription: which service, in which version: the pair a client and a server
// compare before they talk.
//
// On a typed channel a description is its name followed by its version.
//
//   Communication::ServiceDescription description("varnhold.orders", {1, 2, 0});
//   description.Write(output);
#pragma once

#include <utility>

#include "varnhold-messages/Communication/ServiceName.h"
#include "varnhold-messages/Communication/ServiceVersion.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"

namespace Communication {

class VARNHOLD_EXPORT ServiceDescription final {
public:
    // The empty name with version 0.0.0.
    ServiceDescription() noexcept = default;
    ServiceDescription(const ServiceName& name, const ServiceVersion& version)
        : name_(name), version_(version) {}
    ServiceDescription(ServiceName&& name, const ServiceVersion& version) noexcept
        : name_(std::move(name)), version_(version) {}
    ServiceDescription(const ServiceDescription&) = default;
    ServiceDescription(ServiceDescription&&) noexcept = default;
    ServiceDescription& operator=(const ServiceDescription&) = default;
    ServiceDescription& operator=(ServiceDescription&&) noexcept = default;
    ~ServiceDescription() = default;

    const ServiceName& GetName() const noexcept { return name_; }
    ServiceName& GetName() noexcept { return name_; }
    void SetName(const ServiceName& name) { name_ = name; }
    const ServiceVersion& GetVersion() const noexcept { return version_; }
    ServiceVersion& GetVersion() noexcept { return version_; }
    void SetVersion(const ServiceVersion& version) noexcept { version_ = version; }

    void Swap(ServiceDescription& other) noexcept;

    // Writes the name, then the version. Throws what the channel throws.
    void Write(QX::OChannelX& channel) const;
    // Reads what Write wrote. Throws what the channel throws: QX::IOException (-7003) when the input ends
    // early or the name is not UTF-8. The description (name and version) is unchanged after a failure.
    void Read(QX::IChannelX& channel);

    friend bool operator==(const ServiceDescription& left, const ServiceDescription& right) noexcept {
        return left.name_ == right.name_ && left.version_ == right.version_;
    }

private:
    ServiceName name_;
    ServiceVersion version_;
};

}  // namespace Communication
