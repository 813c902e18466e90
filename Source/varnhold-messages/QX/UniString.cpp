/*
 * Implements UniString's conversion from and to 8-bit text, its UTF-8 checks and its printf-style
 * formatting. Text from outside passes through Convert, which validates it for the character code
 * before copying it, and ToCStr runs the same Convert on the way out. FromUTF8Lossy uses
 * IsValidUTF8 as a fast path and walks damaged input with Detail::UTF8SequenceLength. Format takes
 * its arguments strictly in order and passes the bytes it builds to FromUTF8Lossy.
 */
#include "varnhold-messages/QX/UniString.h"

#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "varnhold-messages/QX/Detail/UTF8Sequence.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"

namespace QX {
namespace {

// Source tag passed with every exception raised in this file.
constexpr const char* Source = "QX/UniString";

// Returns false at the first byte with its high bit set; an empty range counts as ASCII.
bool IsAscii(const char* data, std::size_t size) noexcept {
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Copies the bytes only when they pass the check for the character code; ASCII bytes are kept as
// they are, since they are also valid UTF-8. Any other code throws, even for empty text reached
// through ToCStr.
std::string Convert(const char* text, std::size_t size, QXCharCode code) {
    switch (code) {
        case QXCharCodeUTF8:
            if (!IsValidUTF8(text, size)) {
                QX_THROW(IllegalArgumentException, Source, "Invalid text: the bytes are not valid UTF-8.");
            }
            break;
        case QXCharCodeASCII:
            if (!IsAscii(text, size)) {
                QX_THROW(IllegalArgumentException, Source, "Invalid text: the bytes are not 7-bit ASCII.");
            }
            break;
        default:
            throw IllegalArgumentException(
                UniString::Printf("Invalid character code: %d.", static_cast<int>(code)), Source, __LINE__);
    }
    return std::string(text, size);
}

}  // namespace

// Returns the byte count of the well-formed sequence at data, or 0 when it is malformed or cut
// short by size; the lead byte is read unchecked, so size must be at least 1. Example: E2 82 AC
// gives 3, while E2 82 with size 2 gives 0.
std::size_t Detail::UTF8SequenceLength(const unsigned char* data, std::size_t size) noexcept {
    const unsigned char lead = data[0];
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length;
    // The second byte's bounds follow the UTF-8 standard: narrowed for E0 and F0 against overlong
    // forms, for ED against surrogates, and for F4 against values above U+10FFFF; leads 80 to C1
    // and above F4 are rejected outright.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Size is tested before data[1] is read, so a lone lead byte at the end returns 0 without
    // reading past it.
    if (size < length || data[1] < low || data[1] > high) {
        return 0;
    }
    // Bytes after the second only need to be continuation bytes of the form 10xxxxxx.
    for (std::size_t i = 2; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool IsValidUTF8(const char* data, std::size_t size) noexcept {
    // Short texts are mostly ASCII; a word-wise check of them costs less than the vectorised validator's
    // dispatch.
    if (size <= 64) {
        std::size_t i = 0;
        std::uint64_t high = 0;
        // ORs the text eight bytes at a time, with memcpy avoiding unaligned reads, then the tail;
        // any non-ASCII byte leaves a high bit set, so the mask test below is true only for
        // all-ASCII text.
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            high |= word;
        }
        for (; i < size; ++i) {
            high |= static_cast<unsigned char>(data[i]);
        }
        if ((high & 0x8080808080808080ull) == 0) {
            return true;
        }
    }
    // Text over 64 bytes, or short text with a non-ASCII byte, goes to simdjson's full validator.
    return size == 0 || simdjson::validate_utf8(data, size);
}

// A null pointer gives the empty text; otherwise the length stops at the first NUL byte.
UniString::UniString(const char* text, QXCharCode code)
    : text_(text == nullptr ? std::string() : Convert(text, std::char_traits<char>::length(text), code)) {}

// A null pointer or zero length gives the empty text without calling Convert, so the character
// code is not checked then.
UniString::UniString(const char* text, std::size_t length, QXCharCode code)
    : text_(text == nullptr || length == 0 ? std::string() : Convert(text, length, code)) {}

UniString::UniString(std::string_view text, QXCharCode code) : UniString(text.data(), text.size(), code) {}

std::ostream& operator<<(std::ostream& stream, const UniString& text) {
    return stream << text.ToStringView();
}

// Valid input is copied whole; otherwise each byte that does not start a well-formed sequence
// becomes its own U+FFFD and scanning resumes at the next byte. Example: E2 82 'x' becomes two
// U+FFFD followed by 'x'.
UniString UniString::FromUTF8Lossy(std::string_view text) {
    if (IsValidUTF8(text.data(), text.size())) {
        return FromValidUTF8(text);
    }
    std::string result;
    result.reserve(text.size());
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Detail::UTF8SequenceLength(data + i, text.size() - i);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            ++i;
        } else {
            result.append(text.data() + i, length);
            i += length;
        }
    }
    // The rebuilt bytes are valid by construction, so they are adopted without a second check.
    return FromValidUTF8(std::move(result));
}

// Counts the bytes that are not continuation bytes, which gives the code point count because text_
// is valid UTF-8. Example: "é" is C3 A9, so GetLength is 1 while GetSize is 2.
std::size_t UniString::GetLength() const noexcept {
    std::size_t count = 0;
    for (char c : text_) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

std::string UniString::ToCStr(QXCharCode code) const {
    return Convert(text_.data(), text_.size(), code);
}

// Copies literal bytes and expands each directive from the next argument; take throws when the
// arguments run out, so arguments is never read past count.
UniString UniString::Format(const char* format, const PrintfArgument* arguments, std::size_t count) {
    if (format == nullptr) {
        QX_THROW(IllegalArgumentException, Source, "Invalid format: format is null.");
    }
    std::string result;
    std::size_t next = 0;
    auto take = [&](char directive) -> const PrintfArgument& {
        if (next >= count) {
            throw IllegalArgumentException(Printf("Invalid format: directive '%%%s' has no argument.",
                                                  std::string(1, directive).c_str()),
                                           Source, __LINE__);
        }
        return arguments[next++];
    };
    // Always throws. Next already points past the offending argument, so the number reported is
    // its 1-based position: a bad second argument reports 2.
    auto mismatch = [&](char directive) {
        throw IllegalArgumentException(Printf("Invalid format: argument %u does not suit directive '%%%s'.",
                                              static_cast<unsigned>(next), std::string(1, directive).c_str()),
                                       Source, __LINE__);
    };
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            result += *p;
            continue;
        }
        // A '%' at the end of the format makes directive the terminating NUL, which reaches the
        // default case and throws, so the loop never steps past the terminator.
        const char directive = *++p;
        switch (directive) {
            case '%':
                result += '%';
                break;
            case 's': {
                const PrintfArgument& argument = take(directive);
                if (argument.GetKind() != PrintfArgument::Kind::Text) mismatch(directive);
                const char* text = argument.GetText();
                // A null pointer prints as "(null)"; damaged 8-bit text is repaired rather than
                // refused.
                result += text == nullptr ? "(null)" : UniString::FromUTF8Lossy(text).ToStringView();
                break;
            }
            case 'T': {
                const PrintfArgument& argument = take(directive);
                if (argument.GetKind() != PrintfArgument::Kind::UniText) mismatch(directive);
                result += argument.GetUniText().ToStringView();
                break;
            }
            case 'd':
            case 'i':
            case 'u': {
                const PrintfArgument& argument = take(directive);
                // 24 bytes hold any 64-bit value: the longest, the minimum long long or the
                // maximum unsigned long long, is 20 characters.
                char digits[24];
                std::to_chars_result written;
                if (argument.GetKind() == PrintfArgument::Kind::Signed) {
                    written = std::to_chars(digits, digits + sizeof digits, argument.GetSigned());
                } else if (argument.GetKind() == PrintfArgument::Kind::Unsigned) {
                    written = std::to_chars(digits, digits + sizeof digits, argument.GetUnsigned());
                } else {
                    // Mismatch throws, so written is read only after one of the branches above has
                    // set it.
                    mismatch(directive);
                }
                result.append(digits, written.ptr);
                break;
            }
            default:
                throw IllegalArgumentException(UniString("Invalid format: unknown directive after '%'."),
                                               Source, __LINE__);
        }
    }
    // Arguments that no directive consumed are refused rather than ignored.
    if (next != count) {
        QX_THROW(IllegalArgumentException, Source, "Invalid format: more arguments than directives.");
    }
    // The arguments are valid text; the format's own bytes are not checked until here.
    return FromUTF8Lossy(result);
}

}  // namespace QX
