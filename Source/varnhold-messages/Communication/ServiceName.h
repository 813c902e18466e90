// Communication::ServiceName: the name under which a service is known to its clients, such as
// "varnhold.orders".
//
// A name is a plain text, so it converts to and from QX::UniString implicitly; on a typed channel it is
// written as that text.
//
//   Communication::ServiceName name("varnhold.orders");
//   name.Write(output);
#pragma once

#include <utility>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/QX/UniString.h"

namespace Communication {

class VARNHOLD_EXPORT ServiceName final {
public:
    // The empty name.
    ServiceName() noexcept = default;
    // Implicit on purpose: wherever a service name is expected, its text may be given.
    ServiceName(const QX::UniString& name) : name_(name) {}
    ServiceName(QX::UniString&& name) noexcept : name_(std::move(name)) {}
    // Throws QX::IllegalArgumentException (-50) when `name` is not valid UTF-8; a null pointer gives the
    // empty name.
    ServiceName(const char* name) : name_(name) {}
    ServiceName(const ServiceName&) = default;
    ServiceName(ServiceName&&) noexcept = default;
    ServiceName& operator=(const ServiceName&) = default;
    ServiceName& operator=(ServiceName&&) noexcept = default;
    ~ServiceName() = default;

    operator const QX::UniString&() const noexcept { return name_; }

    const QX::UniString& GetName() const noexcept { return name_; }
    QX::UniString& GetName() noexcept { return name_; }
    void SetName(const QX::UniString& name) { name_ = name; }

    void Swap(ServiceName& other) noexcept { name_.Swap(other.name_); }

    // Writes the name as a string. Throws what the channel throws (QX::IOException when it fails).
    void Write(QX::OChannelX& channel) const;
    // Reads what Write wrote. Throws what the channel throws: QX::IOException (-7003) when the input ends
    // early or the text is not UTF-8. The name is unchanged after a failure.
    void Read(QX::IChannelX& channel);

    friend bool operator==(const ServiceName& left, const ServiceName& right) noexcept {
        return left.name_ == right.name_;
    }

private:
    QX::UniString name_;
};

}  // namespace Communication
