// The byte channels of the foundation layer: the base classes, the memory channels and the typed string
// reads and writes.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"

namespace QX {

// Builds the message from both counts: a read of 10 bytes that ends after 6 reports "10 bytes
// expected, 6 received."
void IBinaryChannel::ThrowEndOfInput(unsigned int expected, unsigned int received) {
    throw IOException(
        UniString::Printf("Unexpected end of input: %u bytes expected, %u received.", expected, received),
        "QX/IBinaryChannel", __LINE__);
}

IBinaryChannel::~IBinaryChannel() = default;

// First copies what the window already holds, then calls the unbuffered Read overload until `size`
// bytes are in. For example, size 10 with 4 bytes in the window copies 4 and loops for the other
// 6.
void IBinaryChannel::Read(char* buffer, unsigned int size, ReadAllModeSelector) {
    unsigned int done = 0;
    const std::string_view window = GetWindow();
    // With an empty window or a zero size nothing is copied; with size 0 the loop below does not
    // run either, so nothing is read.
    if (!window.empty() && size != 0) {
        done = static_cast<unsigned int>(std::min<std::size_t>(window.size(), size));
        std::memcpy(buffer, window.data(), done);
        ConsumeWindow(done);
    }
    while (done < size) {
        const unsigned int count = Read(buffer + done, size - done, 0);
        // A zero count means the input has ended, and the message reports the bytes received so
        // far.
        if (count == 0) {
            ThrowEndOfInput(size, done);
        }
        done += count;
    }
}

OBinaryChannel::~OBinaryChannel() = default;

// The window points into `data`, which is not copied, so those bytes must outlive the channel.
MemoryIBinaryChannel::MemoryIBinaryChannel(const void* data, std::size_t size) noexcept
    : begin_(static_cast<const char*>(data)) {
    SetWindow(begin_, begin_ + size);
}

MemoryIBinaryChannel::~MemoryIBinaryChannel() = default;

// Answers 0 once the window is used up, which the read-all loop above treats as end of input.
unsigned int MemoryIBinaryChannel::Read(char* buffer, unsigned int size, int) {
    const std::string_view window = GetWindow();
    const auto count = static_cast<unsigned int>(std::min<std::size_t>(window.size(), size));
    if (count != 0) {
        std::memcpy(buffer, window.data(), count);
        ConsumeWindow(count);
    }
    return count;
}

unsigned int MemoryIBinaryChannel::Available() {
    // The clamp keeps a large remainder from ever being answered as UnknownAvailable itself.
    return static_cast<unsigned int>(std::min<std::size_t>(GetWindow().size(), UnknownAvailable - 1));
}

void MemoryIBinaryChannel::Close() {
    // Moving the cursor to the end empties the window, so later reads answer 0.
    SetWindow(GetWindowEnd(), GetWindowEnd());
}

std::size_t MemoryIBinaryChannel::GetPosition() const noexcept {
    return static_cast<std::size_t>(GetWindowCursor() - begin_);
}

MemoryOBinaryChannel::MemoryOBinaryChannel() noexcept = default;

MemoryOBinaryChannel::MemoryOBinaryChannel(std::size_t capacity) {
    Reserve(capacity);
}

MemoryOBinaryChannel::~MemoryOBinaryChannel() {
    std::free(data_);
}

// Ensures at least `size` free bytes after the cursor. For example, used 300 with no free bytes
// and size 10 asks for max(310, 600, 256) = 600, and an empty channel asking for 10 gets 256.
void MemoryOBinaryChannel::Reserve(std::size_t size) {
    const std::size_t used = GetSize();
    const std::size_t free = static_cast<std::size_t>(GetWindowEnd() - GetWindowCursor());
    if (size <= free) {
        return;
    }
    const std::size_t capacity = used + free;
    const std::size_t wanted = std::max({used + size, capacity * 2, std::size_t(256)});
    char* data = static_cast<char*>(std::realloc(data_, wanted));
    // On failure data_ still holds the old block, which the destructor frees.
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    data_ = data;
    // The window becomes the free room: its cursor is the end of the written bytes.
    SetWindow(data_ + used, data_ + wanted);
}

void MemoryOBinaryChannel::Write(const char* buffer, unsigned int size) {
    // A zero size returns before the null check, so a null buffer with size 0 is accepted.
    if (size == 0) {
        return;
    }
    if (buffer == nullptr) {
        QX_THROW(IllegalArgumentException, "QX/MemoryOBinaryChannel", "Invalid buffer: buffer is null.");
    }
    Reserve(size);
    std::memcpy(GetWindowCursor(), buffer, size);
    SetWindow(GetWindowCursor() + size, GetWindowEnd());
}

void MemoryOBinaryChannel::Flush() {}

void MemoryOBinaryChannel::Close() {}

void MemoryOBinaryChannel::Clear() noexcept {
    if (data_ != nullptr) {
        // Only the cursor moves back to the start; the capacity is kept for the next writes.
        SetWindow(data_, GetWindowEnd());
    }
}

const IProtocolX& GetNetworkByteOrderIProtocolX() noexcept {
    // One constexpr instance per protocol, so the returned reference stays valid for the whole
    // program.
    static constexpr IProtocolX protocol(ByteOrder::BigEndian);
    return protocol;
}

const OProtocolX& GetNetworkByteOrderOProtocolX() noexcept {
    static constexpr OProtocolX protocol(ByteOrder::BigEndian);
    return protocol;
}

void IChannelX::ThrowInvalidBool(unsigned char byte, QX::SourceLocation location) {
    throw IOException(
        UniString::Printf("Invalid boolean: byte %u is neither 0 nor 1.", static_cast<unsigned>(byte)),
        "QX/IChannelX", location.line());
}

// `bytes` is swapped in only at the end, so it is left unchanged when the read throws.
void IChannelX::ReadBin(std::string& bytes, unsigned int size) {
    std::string result;
    const std::string_view window = channel_.GetWindow();
    if (window.size() >= size) {
        // The whole value has arrived: one allocation of exactly its size.
        result.assign(window.data(), size);
        channel_.ConsumeWindow(size);
    } else {
        // Grows by at most one chunk ahead of the bytes received, never to the announced size.
        unsigned int done = 0;
        while (done < size) {
            if (done == result.size()) {
                // Grows by at most ReadChunkSize at a time, so a large announced size allocates
                // only as bytes actually arrive.
                result.resize(done + std::min(size - done, ReadChunkSize));
            }
            const unsigned int count =
                channel_.ReadSome(result.data() + done, static_cast<unsigned int>(result.size()) - done);
            if (count == 0) {
                IBinaryChannel::ThrowEndOfInput(size, done);
            }
            done += count;
        }
    }
    bytes.swap(result);
}

// Reads a 32-bit length and then that many bytes.
void IChannelX::Read(UniString& value) {
    // A string that has arrived whole is checked in place and then copied into the storage `value` has.
    const unsigned int size = ReadUInt32();
    const std::string_view window = channel_.GetWindow();
    if (window.size() >= size) {
        // The check runs before ConsumeWindow, so invalid bytes stay in the window when it throws.
        if (!IsValidUTF8(window.data(), size)) {
            QX_THROW(IOException, "QX/IChannelX", "Invalid string: the bytes are not valid UTF-8.");
        }
        value.AssignValidUTF8(window.substr(0, size));
        channel_.ConsumeWindow(size);
        return;
    }
    value = ReadStringOfSize(size);
}

UniString IChannelX::ReadString() {
    UniString text;
    Read(text);
    return text;
}

UniString IChannelX::ReadStringOfSize(unsigned int size) {
    std::string bytes;
    ReadBin(bytes, size);
    if (!IsValidUTF8(bytes.data(), bytes.size())) {
        QX_THROW(IOException, "QX/IChannelX", "Invalid string: the bytes are not valid UTF-8.");
    }
    return UniString::FromValidUTF8(std::move(bytes));
}

void OChannelX::Write(const UniString& value) {
    // The length must fit the 32-bit prefix, and it is checked before anything is written.
    if (value.GetSize() > std::numeric_limits<std::uint32_t>::max()) {
        QX_THROW(IllegalArgumentException, "QX/OChannelX",
                 "Invalid string: a text holds at most 4294967295 bytes.");
    }
    const auto size = static_cast<unsigned int>(value.GetSize());
    WriteInteger<std::uint32_t>(size);
    channel_.WriteFast(value.GetUTF8(), size);
}

}  // namespace QX
