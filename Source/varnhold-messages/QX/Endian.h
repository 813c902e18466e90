// Byte-order conversion of integers, one template for every width.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "varnhold-messages/QX/IProtocolX.h"

namespace QX::Endian {

// Reverses the bytes of an integer 1, 2, 4 or 8 bytes wide; any other width fails to compile.
template <class T>
constexpr T Swap(T value) noexcept {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    // The swap works on the unsigned form, and the result is cast back. For example, int16_t -2
    // (0xFFFE) becomes 0xFEFF.
    U bits = static_cast<U>(value);
    if constexpr (sizeof(T) == 1) {
        return value;
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(__builtin_bswap16(bits));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(__builtin_bswap32(bits));
    } else {
        static_assert(sizeof(T) == 8);
        return static_cast<T>(__builtin_bswap64(bits));
    }
}

// Converts between the native order and `order`, in either direction.
template <class T>
constexpr T Convert(T value, ByteOrder order) noexcept {
    // The flag is true when the requested order matches the machine's, and then the value is
    // returned unchanged. Because a swap undoes itself, the same call both encodes and decodes.
    const bool native = (order == ByteOrder::BigEndian) == (std::endian::native == std::endian::big);
    return native ? value : Swap(value);
}

// memcpy lets `bytes` be unaligned; it must hold at least sizeof(T) bytes.
template <class T>
inline T Load(const char* bytes, ByteOrder order) noexcept {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return Convert(value, order);
}

template <class T>
inline void Store(char* bytes, T value, ByteOrder order) noexcept {
    value = Convert(value, order);
    std::memcpy(bytes, &value, sizeof(T));
}

}  // namespace QX::Endian
