// QX::MemoryOBinaryChannel: an output channel that collects the bytes written into memory.
//
// Small writes go straight into free space (QX::OBinaryChannel::WriteFast); the storage grows
// geometrically. Clear keeps the storage, so one channel can collect many payloads without allocating.
//
//   QX::MemoryOBinaryChannel output;
//   codec->Encode(output, message);
//   send(output.GetData(), output.GetSize());
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "varnhold-messages/QX/OBinaryChannel.h"

namespace QX {

class VARNHOLD_EXPORT MemoryOBinaryChannel final : public OBinaryChannel {
public:
    MemoryOBinaryChannel() noexcept;
    // Reserves room for `capacity` bytes.
    explicit MemoryOBinaryChannel(std::size_t capacity);
    ~MemoryOBinaryChannel() override;

    void Write(const char* buffer, unsigned int size) override;
    void Flush() override;
    void Close() override;

    const char* GetData() const noexcept { return data_; }
    std::size_t GetSize() const noexcept { return static_cast<std::size_t>(GetWindowCursor() - data_); }
    std::string_view GetBytes() const noexcept { return std::string_view(data_, GetSize()); }
    std::string ToString() const { return std::string(GetBytes()); }
    // Forgets the bytes written and keeps the storage.
    void Clear() noexcept;
    // Makes room for `size` more bytes at once.
    void Reserve(std::size_t size);

private:
    char* data_ = nullptr;
};

}  // namespace QX
