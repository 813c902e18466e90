// TestSupport::Hex and ToHex: byte strings written as hex digits, in test tables and failure messages.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace TestSupport {

// Bytes from hex digits; spaces are ignored: Hex("00 00 00 01").
inline std::string Hex(std::string_view digits) {
    std::string bytes;
    int high = -1;
    for (char c : digits) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + nibble));
            high = -1;
        }
    }
    return bytes;
}

// Lower-case hex digits of `bytes`, without spaces: ToHex("\x01\xAB") is "01ab".
inline std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace TestSupport
