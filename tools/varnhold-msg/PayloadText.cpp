/*
 * Converts payload text to bytes and back. FromHex and FromBase64 each scan the text once, skip
 * blanks or line breaks, and throw QX::IllegalArgumentException naming the offending character and
 * its offset in the original text. ToHex and ToBase64 write the reverse forms. The helpers in the
 * anonymous namespace classify single characters for both readers, and DescribeCharacter keeps
 * error messages printable. Base64 itself is left to Varnhold::Common::Base64 once the tool's
 * leniency has been stripped away.
 */
#include "PayloadText.h"

#include <algorithm>
#include <string>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace VarnholdMsg {
namespace {

// Names this file in every exception thrown here, together with __LINE__.
constexpr const char* Source = "tools/varnhold-msg/PayloadText";

// The six whitespace characters of the C locale, tested directly so the result does not depend on
// the current locale as std::isspace's does.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The standard alphabet only: '-' and '_' are refused, and '=' is handled apart by FromBase64.
bool IsBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// "'c' at offset N" for a printable character, "byte B at offset N" for another, so the message stays text.
std::string DescribeCharacter(char c, std::size_t offset) {
    // The cast keeps a byte above 0x7F from turning negative, so 0xC3 at offset 5 gives "byte 195
    // at offset 5", while 'g' gives "'g' at offset 5".
    const auto code = static_cast<unsigned char>(c);
    const std::string at = " at offset " + std::to_string(offset);
    return code >= 0x20 && code < 0x7F ? "'" + std::string(1, c) + "'" + at
                                       : "byte " + std::to_string(code) + at;
}

// The value of a hex digit of either case, or -1 for any other character; FromHex turns -1 into an
// error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string PayloadText::FromHex(std::string_view text) {
    // Leading blanks are skipped before the prefix test, so "  0x0a" is accepted. The prefix is
    // recognised only there, so a second "0x" later in the text fails on its 'x'.
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    if (text.substr(start, 2) == "0x" || text.substr(start, 2) == "0X") {
        start += 2;
    }
    std::string bytes;
    // Capacity only: blanks make the result shorter, never longer. An empty or all-blank text
    // yields no bytes and no error.
    bytes.reserve(text.size() / 2);
    // high holds the first digit of a pending pair, or -1 when none is pending; digits counts
    // every digit for the odd-count message.
    int high = -1;
    unsigned long long digits = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // Blanks may split the two digits of one byte: "0 a" still yields 0x0a.
        if (IsBlank(c)) {
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0) {
            // The offset i counts from the start of the original text, with the blanks and any
            // "0x" prefix included.
            throw QX::IllegalArgumentException(
                QX::UniString::Printf("Invalid hex input: %s is not a hex digit.",
                                      DescribeCharacter(c, i).c_str()),
                Source, __LINE__);
        }
        ++digits;
        if (high < 0) {
            high = digit;
        } else {
            // For example, 'A' then '5' gives 10 * 16 + 5 = 165, the byte 0xA5.
            bytes.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    // A leftover first digit means the count is odd: "abc" throws with 3.
    if (high >= 0) {
        throw QX::IllegalArgumentException(
            QX::UniString::Printf("Invalid hex input: the number of digits is odd (%u).", digits), Source,
            __LINE__);
    }
    return bytes;
}

std::string PayloadText::FromBase64(std::string_view text) {
    // Blanks are trimmed only at the two ends. Inside the text only line breaks are skipped, so a
    // space or tab there reaches the alphabet check and is refused.
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && IsBlank(text[start])) {
        ++start;
    }
    while (end > start && IsBlank(text[end - 1])) {
        --end;
    }
    // The text without its line breaks; every other character must be one of Base64's.
    std::string compact;
    compact.reserve(end - start);
    // Stays npos until the first '='; std::min keeps the smallest offset when more '=' follow.
    std::size_t padding = std::string_view::npos;  // the offset of the first '='
    for (std::size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (IsLineBreak(c)) {
            continue;
        }
        if (c == '=') {
            padding = std::min(padding, i);
        } else if (!IsBase64Character(c)) {
            throw QX::IllegalArgumentException(
                QX::UniString::Printf("Invalid Base64 input: %s is not a Base64 character.",
                                      DescribeCharacter(c, i).c_str()),
                Source, __LINE__);
        } else if (padding != std::string_view::npos) {
            // Two encodings one after the other, such as two files concatenated.
            throw QX::IllegalArgumentException(
                QX::UniString::Printf(
                    "Invalid Base64 input: the padding at offset %u is followed by more text.",
                    static_cast<unsigned long long>(padding)),
                Source, __LINE__);
        }
        // Both alphabet characters and '=' are kept, so the decoder still judges how much padding
        // there is and where it stands.
        compact.push_back(c);
    }
    Varnhold::Commons::DataBuffer<unsigned char> bytes;
    // The length and the amount of padding are left to the library's strict decoder; Describe
    // turns its status into the message text.
    const auto status = Varnhold::Common::Base64::Decode(compact, bytes);
    if (status != Varnhold::Common::Base64::DecodeStatus::Ok) {
        throw QX::IllegalArgumentException(
            QX::UniString::Printf("Invalid Base64 input: %s.", Varnhold::Common::Base64::Describe(status)),
            Source, __LINE__);
    }
    // The size is passed explicitly, so zero bytes inside the payload survive the copy.
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

std::string PayloadText::ToHex(std::string_view bytes) {
    // Each byte gives two digits, high nibble first: 0xA5 gives "a5". The cast to unsigned char
    // keeps value >> 4 within 0..15.
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(Digits[value >> 4]);
        text.push_back(Digits[value & 0x0F]);
    }
    return text;
}

std::string PayloadText::ToBase64(std::string_view bytes) {
    std::string text;
    Varnhold::Common::Base64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                     text);
    return text;
}

}  // namespace VarnholdMsg
