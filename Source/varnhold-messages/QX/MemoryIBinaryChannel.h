// QX::MemoryIBinaryChannel: an input channel over bytes in memory.
//
// The channel borrows the bytes: the caller keeps them alive and unchanged while the channel is read.
//
//   QX::MemoryIBinaryChannel input(payload.data(), payload.size());
//   codec->Decode(input, message);
#pragma once

#include <cstddef>
#include <string_view>

#include "varnhold-messages/QX/IBinaryChannel.h"

namespace QX {

class VARNHOLD_EXPORT MemoryIBinaryChannel final : public IBinaryChannel {
public:
    MemoryIBinaryChannel(const void* data, std::size_t size) noexcept;
    explicit MemoryIBinaryChannel(std::string_view bytes) noexcept
        : MemoryIBinaryChannel(bytes.data(), bytes.size()) {}
    ~MemoryIBinaryChannel() override;

    using IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int mode) override;
    // The bytes still to come (at most 2^32 - 1 is reported).
    unsigned int Available() override;
    // Further reads answer the end of input.
    void Close() override;

    // Number of bytes consumed so far.
    std::size_t GetPosition() const noexcept;

private:
    const char* begin_;
};

}  // namespace QX
