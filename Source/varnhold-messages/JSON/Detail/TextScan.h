// JSON::Detail: classifying the bytes of a JSON text, and finding those that a string treats specially
// eight bytes at a time.
//
// Not part of the library's interface: only the JSON layer's own sources use it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace JSON::Detail {

// The white space of JSON: nothing else may stand between its tokens.
inline bool IsSpace(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// What may follow a number or a literal.
inline bool IsDelimiter(char c) noexcept {
    return IsSpace(c) || c == ',' || c == '}' || c == ']';
}

// The position of the first byte of the `size` bytes at `data` that is a quote, a backslash or a control
// character, or, with StopAtNonAscii, a byte of a multi-byte character; `size` when there is none.
//
// A word of eight bytes is tested at once: subtracting 1 from each byte of (word ^ c) sets the high bit of
// a byte that equals c, subtracting 0x20 that of a byte below 0x20; masking with ~word keeps bytes below
// 0x80. A borrow can mark a byte after a true one, never one before it, so the lowest mark is exact.
template <bool StopAtNonAscii, class Word = std::uint64_t>
Word SpecialByteMarks(const char* data) noexcept {
    constexpr Word Ones = static_cast<Word>(0x0101010101010101u);
    constexpr Word High = static_cast<Word>(0x8080808080808080u);
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest of a word");
    Word word;
    std::memcpy(&word, data, sizeof word);
    const Word quote = word ^ (Ones * '"');
    const Word backslash = word ^ (Ones * '\\');
    Word marks = ((word - Ones * 0x20) | (quote - Ones) | (backslash - Ones)) & ~word & High;
    if constexpr (StopAtNonAscii) {
        marks |= word & High;
    }
    return marks;
}

template <bool StopAtNonAscii>
[[gnu::always_inline]] inline std::size_t FindSpecialByte(const char* data, std::size_t size) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        if (const std::uint64_t marks = SpecialByteMarks<StopAtNonAscii>(data + i); marks != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
    }
    if (i == size) {
        return size;
    }
    // The last bytes: the word that ends with the text (its first bytes were found clean already); a text
    // shorter than a word as two half words that may overlap, or byte by byte below that.
    if (size >= 8) {
        const std::uint64_t marks = SpecialByteMarks<StopAtNonAscii>(data + size - 8);
        return marks != 0 ? size - 8 + static_cast<std::size_t>(std::countr_zero(marks)) / 8 : size;
    }
    if (size >= 4) {
        if (const auto marks = SpecialByteMarks<StopAtNonAscii, std::uint32_t>(data); marks != 0) {
            return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        }
        const auto marks = SpecialByteMarks<StopAtNonAscii, std::uint32_t>(data + size - 4);
        return marks != 0 ? size - 4 + static_cast<std::size_t>(std::countr_zero(marks)) / 8 : size;
    }
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte < 0x20 || byte == '"' || byte == '\\' || (StopAtNonAscii && byte >= 0x80)) {
            return i;
        }
    }
    return size;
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
