// QX::IChannelX: typed reads over a byte channel.
//
// Layout (shared with QX::OChannelX): integers in the protocol's byte order (network order: most
// significant byte first); a bool is one byte, 0 or 1; a UniString is a 32-bit byte count followed by that
// many bytes of UTF-8. Every read is exact: input that ends early raises QX::IOException (-7003), and so
// do malformed values (a bool byte other than 0 or 1, a string that is not UTF-8). A length prefix never
// makes the reader reserve the announced size up front: storage grows with the bytes actually received.
//
//   QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
//   unsigned int count = input.ReadUInt32();
#pragma once

#include <cstdint>

#include "varnhold-messages/QX/Endian.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/IProtocolX.h"
#include "varnhold-messages/QX/SourceLocation.h"
#include "varnhold-messages/QX/UniString.h"

namespace QX {

class VARNHOLD_EXPORT IChannelX final {
public:
    // How many bytes a length-prefixed read allocates ahead of the bytes that have arrived.
    // This limit exists for security reasons: a hostile length prefix must not reserve memory.
    static constexpr unsigned int ReadChunkSize = 64 * 1024;

    IChannelX(IBinaryChannel& channel, const IProtocolX& protocol) noexcept
        : channel_(channel), order_(protocol.GetByteOrder()) {}
    IChannelX(const IChannelX&) = delete;
    IChannelX& operator=(const IChannelX&) = delete;

    void Read(bool& value) { value = ReadBool(); }
    void Read(int& value) { value = ReadInt32(); }
    void Read(unsigned int& value) { value = ReadUInt32(); }
    void Read(std::int64_t& value) { value = ReadInteger<std::int64_t>(); }
    void Read(std::uint64_t& value) { value = ReadUInt64(); }
    // Reads a string into `value`: when the whole string is in the channel's window, into the storage
    // `value` has. `value` is unchanged when the read fails.
    void Read(UniString& value);

    bool ReadBool() {
        char byte;
        channel_.ReadExact(&byte, 1);
        if (static_cast<unsigned char>(byte) > 1) {
            ThrowInvalidBool(static_cast<unsigned char>(byte));
        }
        return byte != 0;
    }
    int ReadInt32() { return ReadInteger<std::int32_t>(); }
    unsigned int ReadUInt32() { return ReadInteger<std::uint32_t>(); }
    std::uint64_t ReadUInt64() { return ReadInteger<std::uint64_t>(); }
    UniString ReadString();

    // Reads exactly `size` raw bytes.
    void ReadBin(char* buffer, unsigned int size) { channel_.ReadExact(buffer, size); }
    // Replaces `bytes` by exactly `size` raw bytes, growing it as they arrive (see ReadChunkSize).
    void ReadBin(std::string& bytes, unsigned int size);

    IBinaryChannel& GetIBinaryChannel() const noexcept { return channel_; }

    template <class T>
    T ReadInteger() {
        char bytes[sizeof(T)];
        channel_.ReadExact(bytes, sizeof(T));
        return Endian::Load<T>(bytes, order_);
    }

private:
    // A string of `size` bytes that have not all arrived yet, read as they come (see ReadChunkSize).
    UniString ReadStringOfSize(unsigned int size);
    // Raises QX::IOException at the caller's line.
    [[noreturn]] static void ThrowInvalidBool(unsigned char byte,
                                              QX::SourceLocation location = QX::SourceLocation::Current());

    IBinaryChannel& channel_;
    ByteOrder order_;
};

}  // namespace QX
