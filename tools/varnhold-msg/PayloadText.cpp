#include "PayloadText.h"

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace VarnholdMsg {
namespace {

constexpr const char* kSource = "tools/varnhold-msg/PayloadText";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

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
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    if (text.substr(start, 2) == "0x" || text.substr(start, 2) == "0X") {
        start += 2;
    }
    std::string bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    unsigned long long digits = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0) {
            // Printable characters are shown as they are; others by their code, so the message stays text.
            const auto code = static_cast<unsigned char>(c);
            throw QX::IllegalArgumentException(
                code >= 0x20 && code < 0x7F
                    ? QX::UniString::Printf("Invalid hex input: '%s' at offset %u is not a hex digit.",
                                            std::string(1, c).c_str(), static_cast<unsigned long long>(i))
                    : QX::UniString::Printf("Invalid hex input: byte %u at offset %u is not a hex digit.",
                                            static_cast<unsigned int>(code),
                                            static_cast<unsigned long long>(i)),
                kSource, __LINE__);
        }
        ++digits;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) {
        throw QX::IllegalArgumentException(
            QX::UniString::Printf("Invalid hex input: the number of digits is odd (%u).", digits), kSource,
            __LINE__);
    }
    return bytes;
}

std::string PayloadText::FromBase64(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    Varnhold::Commons::DataBuffer<unsigned char> bytes;
    const auto status = Varnhold::Common::Base64::Decode(text, bytes);
    if (status != Varnhold::Common::Base64::DecodeStatus::Ok) {
        throw QX::IllegalArgumentException(
            QX::UniString::Printf("Invalid Base64 input: %s.", Varnhold::Common::Base64::Describe(status)),
            kSource, __LINE__);
    }
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

std::string PayloadText::ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 0x0F]);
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
