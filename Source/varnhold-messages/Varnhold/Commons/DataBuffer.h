// Varnhold::Commons::DataBuffer<T>: an owned, growable block of bytes (T is unsigned char or char).
//
// New bytes made by SetSize are zero. Equality compares the bytes. ReadFrom fills a buffer from a channel
// without trusting the announced size: storage grows with the bytes that actually arrive.
//
//   Varnhold::Commons::DataBuffer<unsigned char> ticket(bytes, 32);
//   ticket.Append(more, 4);
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IBinaryChannel.h"

namespace Varnhold::Commons {

// Raises QX::IllegalArgumentException (-50): a buffer holds at most 2^32 - 1 bytes.
[[noreturn]] VARNHOLD_EXPORT void ThrowBufferTooLarge();

template <class T>
class VARNHOLD_EXPORT DataBuffer {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, char>, "a DataBuffer holds bytes");

public:
    // How many bytes ReadFrom allocates ahead of the bytes that have arrived.
    // This limit exists for security reasons: a hostile size must not reserve memory.
    static constexpr unsigned int ReadChunkSize = 64 * 1024;

    DataBuffer() noexcept = default;
    // A buffer of `size` zero bytes.
    explicit DataBuffer(unsigned int size) { SetSize(size); }
    // A copy of `size` bytes from `data`.
    DataBuffer(const T* data, unsigned int size) { Append(data, size); }
    DataBuffer(const DataBuffer& other) { Append(other.data_, other.size_); }
    DataBuffer(DataBuffer&& other) noexcept { Swap(other); }
    DataBuffer& operator=(const DataBuffer& other) {
        if (this != &other) {
            DataBuffer(other).Swap(*this);
        }
        return *this;
    }
    DataBuffer& operator=(DataBuffer&& other) noexcept {
        DataBuffer(std::move(other)).Swap(*this);
        return *this;
    }
    ~DataBuffer() { std::free(data_); }

    T* GetData() noexcept { return data_; }
    const T* GetData() const noexcept { return data_; }
    unsigned int GetSize() const noexcept { return size_; }
    // The bytes it can hold before it allocates again.
    unsigned int GetCapacity() const noexcept { return capacity_; }
    bool IsEmpty() const noexcept { return size_ == 0; }
    std::string_view ToStringView() const noexcept {
        return std::string_view(reinterpret_cast<const char*>(data_), size_);
    }

    // Resizes to `size` bytes; bytes added are zero.
    void SetSize(unsigned int size) {
        Reserve(size);
        if (size > size_) {
            std::memset(data_ + size_, 0, size - size_);
        }
        size_ = size;
    }
    void Reserve(unsigned int capacity) {
        if (capacity > capacity_) {
            Reallocate(capacity);
        }
    }
    void Append(const T* data, unsigned int size) {
        if (size == 0) {
            return;
        }
        const std::size_t total = std::size_t(size_) + size;
        if (total > 0xFFFFFFFFu) {
            ThrowBufferTooLarge();
        }
        if (total > capacity_) {
            // `data` may point into this buffer, which the reallocation moves.
            const auto address = reinterpret_cast<std::uintptr_t>(data);
            const auto begin = reinterpret_cast<std::uintptr_t>(data_);
            const bool inside = address >= begin && address < begin + size_;
            const std::size_t offset = address - begin;
            Reallocate(static_cast<unsigned int>(std::min<std::size_t>(
                std::max<std::size_t>(total, std::size_t(capacity_) * 2), 0xFFFFFFFFu)));
            std::memmove(data_ + size_, inside ? data_ + offset : data, size);
        } else {
            std::memmove(data_ + size_, data, size);
        }
        size_ = static_cast<unsigned int>(total);
    }
    void Append(const DataBuffer& other) { Append(other.data_, other.size_); }
    void Clear() noexcept { size_ = 0; }
    void Swap(DataBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    // Replaces the content by exactly `size` bytes read from `channel` (QX::IOException when the input
    // ends first; the buffer is then unchanged). Allocates at most ReadChunkSize bytes beyond those received.
    void ReadFrom(QX::IBinaryChannel& channel, unsigned int size) {
        DataBuffer result;
        const unsigned int received = result.AppendFrom(channel, size);
        if (received < size) {
            QX::IBinaryChannel::ThrowEndOfInput(size, received);
        }
        Swap(result);
    }

    // Appends up to `size` bytes read from `channel`, stopping early at the end of its input; answers how
    // many were appended. The buffer grows with the bytes that arrive (realloc extends large blocks in
    // place), at most ReadChunkSize bytes ahead of them, never to the announced size up front.
    unsigned int AppendFrom(QX::IBinaryChannel& channel, unsigned int size) {
        if (std::size_t(size_) + size > 0xFFFFFFFFu) {
            ThrowBufferTooLarge();
        }
        const unsigned int end = size_ + size;
        if (channel.GetWindow().size() >= size) {
            Reserve(end);  // the bytes have arrived already
        }
        while (size_ < end) {
            if (size_ == capacity_) {
                Reallocate(size_ + std::min(end - size_, ReadChunkSize));
            }
            const unsigned int count =
                channel.ReadSome(reinterpret_cast<char*>(data_ + size_), std::min(capacity_, end) - size_);
            if (count == 0) {
                break;
            }
            size_ += count;
        }
        return size - (end - size_);
    }

    friend bool operator==(const DataBuffer& left, const DataBuffer& right) noexcept {
        return left.size_ == right.size_ &&
               (left.size_ == 0 || std::memcmp(left.data_, right.data_, left.size_) == 0);
    }

private:
    void Reallocate(unsigned int capacity) {
        T* data = static_cast<T*>(std::realloc(data_, capacity == 0 ? 1 : capacity));
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        data_ = data;
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    unsigned int size_ = 0;
    unsigned int capacity_ = 0;
};

}  // namespace Varnhold::Commons
