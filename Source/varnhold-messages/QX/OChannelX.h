// QX::OChannelX: typed writes over a byte channel, in the layout that QX::IChannelX reads.
//
//   QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
//   output.Write(42u);
//   output.Write(QX::UniString("name"));
#pragma once

#include <cstdint>

#include "varnhold-messages/QX/Endian.h"
#include "varnhold-messages/QX/IProtocolX.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"

namespace QX {

class VARNHOLD_EXPORT OChannelX final {
public:
    OChannelX(OBinaryChannel& channel, const OProtocolX& protocol) noexcept
        : channel_(channel), order_(protocol.GetByteOrder()) {}
    OChannelX(const OChannelX&) = delete;
    OChannelX& operator=(const OChannelX&) = delete;

    void Write(bool value) {
        const char byte = value ? 1 : 0;
        channel_.WriteFast(&byte, 1);
    }
    void Write(int value) { WriteInteger<std::int32_t>(value); }
    void Write(unsigned int value) { WriteInteger<std::uint32_t>(value); }
    void Write(std::int64_t value) { WriteInteger<std::int64_t>(value); }
    void Write(std::uint64_t value) { WriteInteger<std::uint64_t>(value); }
    // Throws QX::IllegalArgumentException (-50) for a text of 2^32 bytes or more.
    void Write(const UniString& value);
    // A literal would otherwise convert to bool; write a UniString instead.
    void Write(const char*) = delete;

    // Writes `size` raw bytes; nothing for 0.
    void WriteBin(const char* buffer, unsigned int size) { channel_.WriteFast(buffer, size); }

    OBinaryChannel& GetOBinaryChannel() const noexcept { return channel_; }

    template <class T>
    void WriteInteger(T value) {
        char bytes[sizeof(T)];
        Endian::Store<T>(bytes, value, order_);
        channel_.WriteFast(bytes, sizeof(T));
    }

private:
    OBinaryChannel& channel_;
    ByteOrder order_;
};

}  // namespace QX
