// JSON::Detail: finding the bytes of a text that JSON treats specially, eight bytes at a time.
//
// Not part of the library's interface: only the JSON layer's own sources use it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace JSON::Detail {

// The position of the first byte of the `size` bytes at `data` that is a quote, a backslash or a control
// character, or, with StopAtNonAscii, a byte of a multi-byte character; `size` when there is none.
//
// A word of eight bytes is tested at once: subtracting 1 from each byte of (word ^ c) sets the high bit of
// a byte that equals c, subtracting 0x20 that of a byte below 0x20; masking with ~word keeps bytes below
// 0x80. A borrow can mark a byte after a true one, never one before it, so the lowest mark is exact.
template <bool StopAtNonAscii>
std::uint64_t SpecialByteMarks(const char* data) noexcept {
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t High = 0x8080808080808080u;
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest of a word");
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    const std::uint64_t quote = word ^ (Ones * '"');
    const std::uint64_t backslash = word ^ (Ones * '\\');
    std::uint64_t marks = ((word - Ones * 0x20) | (quote - Ones) | (backslash - Ones)) & ~word & High;
    if constexpr (StopAtNonAscii) {
        marks |= word & High;
    }
    return marks;
}

template <bool StopAtNonAscii>
std::size_t FindSpecialByte(const char* data, std::size_t size) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        if (const std::uint64_t marks = SpecialByteMarks<StopAtNonAscii>(data + i); marks != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
    if (i == size) {
        return size;
    }
    // The last bytes: the word that ends with the text (its first bytes were found clean already), or for a
    // text shorter than a word, the text followed by plain letters.
    if (size >= 8) {
        const std::uint64_t marks = SpecialByteMarks<StopAtNonAscii>(data + size - 8);
        return marks != 0 ? size - 8 + static_cast<std::size_t>(std::countr_zero(marks)) / 8 : size;
    }
    char word[8];
    std::memset(word, 'x', sizeof word);
    std::memcpy(word, data, size);
    const std::uint64_t marks = SpecialByteMarks<StopAtNonAscii>(word);
    return marks != 0 ? static_cast<std::size_t>(std::countr_zero(marks)) / 8 : size;
}

// As FindSpecialByte, for a text that is followed by a zero byte within the seven bytes after its end and
// then by at least seven readable bytes (a parser's padded buffer): no byte is looked at alone.
template <bool StopAtNonAscii>
std::size_t FindSpecialBytePadded(const char* data) noexcept {
    for (std::size_t i = 0;; i += 8) {
        if (const std::uint64_t marks = SpecialByteMarks<StopAtNonAscii>(data + i); marks != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
}

}  // namespace JSON::Detail
