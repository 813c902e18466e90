#include "varnhold-messages/QX/EscapedText.h"

#include <string>
#include <utility>

#include "varnhold-messages/QX/Detail/UTF8Sequence.h"

namespace QX {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";

// The code point of the valid sequence of `length` bytes at `data`.
char32_t DecodeSequence(const unsigned char* data, std::size_t length) noexcept {
    // Indexed by sequence length to keep the payload bits of the lead byte. For example, C3 A9
    // gives (0xC3 & 0x1F) = 3, and (3 << 6) | 0x29 = 0xE9.
    static constexpr unsigned char LeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = data[0] & LeadMask[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (data[i] & 0x3F);
    }
    return code;
}

// Controls, and the characters that break a line or reorder the text around them when a viewer shows it.
bool IsShownAsCode(char32_t code) noexcept {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Four hex digits are enough because every code that IsShownAsCode accepts is below 0x10000.
void AppendCodeEscape(std::string& out, char32_t code) {
    const char escape[] = {'\\',
                           'u',
                           HexDigits[(code >> 12) & 0xF],
                           HexDigits[(code >> 8) & 0xF],
                           HexDigits[(code >> 4) & 0xF],
                           HexDigits[code & 0xF]};
    out.append(escape, sizeof escape);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    const char escape[] = {'\\', 'x', HexDigits[byte >> 4], HexDigits[byte & 0xF]};
    out.append(escape, sizeof escape);
}

}  // namespace

UniString EscapedText(std::string_view text, std::size_t maxLength) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    std::size_t shown = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // The limit is checked before a character is taken, so "..." appears only when another
        // character is still waiting. A text of exactly maxLength characters leaves the loop with
        // i at the end and no dots; maxLength 0 with a non-empty text gives just "...".
        if (shown == maxLength) {
            out += "...";
            break;
        }
        ++shown;
        const std::size_t length = Detail::UTF8SequenceLength(data + i, text.size() - i);
        // Only one byte is skipped, so the next byte gets its own chance to start a valid
        // sequence.
        if (length == 0) {
            AppendByteEscape(out, data[i]);
            ++i;
            continue;
        }
        const char32_t code = DecodeSequence(data + i, length);
        if (IsShownAsCode(code)) {
            AppendCodeEscape(out, code);
        } else if (code == '\\' || code == '\'' || code == '"') {
            out += '\\';
            out += static_cast<char>(code);
        } else {
            out.append(text.data() + i, length);
        }
        i += length;
    }
    // Escapes are ASCII and everything else was copied as whole valid sequences.
    return UniString::FromValidUTF8(std::move(out));
}

}  // namespace QX
