// QX::IProtocolX and QX::OProtocolX: the byte order in which typed channels lay out integers.
//
// The system always uses network byte order, most significant byte first:
//   QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
#pragma once

#include "varnhold-messages/QX/Export.h"

namespace QX {

enum class ByteOrder { BigEndian, LittleEndian };

class VARNHOLD_EXPORT IProtocolX final {
public:
    explicit constexpr IProtocolX(ByteOrder order) noexcept : order_(order) {}
    constexpr ByteOrder GetByteOrder() const noexcept { return order_; }

private:
    ByteOrder order_;
};

class VARNHOLD_EXPORT OProtocolX final {
public:
    explicit constexpr OProtocolX(ByteOrder order) noexcept : order_(order) {}
    constexpr ByteOrder GetByteOrder() const noexcept { return order_; }

private:
    ByteOrder order_;
};

VARNHOLD_EXPORT const IProtocolX& GetNetworkByteOrderIProtocolX() noexcept;
VARNHOLD_EXPORT const OProtocolX& GetNetworkByteOrderOProtocolX() noexcept;

}  // namespace QX
