// QX::EscapedText: text from input made fit to stand inside an error message.
//
// Bytes that came from outside (a JSON member name, a content type read off the wire) may hold control
// characters that a terminal or a log viewer acts on, bytes that are not UTF-8, and any amount of text.
// An error message shows such a piece only through EscapedText, which spells every character that is not
// plain printable text as an escape and shows at most MaxEscapedTextLength characters of it:
//
//   - the C0 controls U+0000 to U+001F, DEL U+007F and the C1 controls U+0080 to U+009F, and the characters
//     that break lines or reorder text in a viewer (U+061C, U+200E, U+200F, U+2028 to U+202E, U+2066 to
//     U+2069): "\u" and four lowercase hex digits, as in JSON: ESC is \u001b, BEL \u0007;
//   - backslash, single quote and double quote: \\ \' \" (so the piece cannot end the quotes around it);
//   - each byte that does not belong to a valid UTF-8 sequence: "\x" and two lowercase hex digits: \xff;
//   - every other character as it is.
//
// A character is one valid UTF-8 sequence or one invalid byte. When the input holds more than the limit,
// the first `maxLength` characters are shown, followed by "..." (three full stops); a text of exactly the
// limit is shown whole, without them. The cut never falls inside a UTF-8 sequence or an escape, and only
// the characters shown are read, so the cost does not grow with the input. The answer is valid UTF-8.
//
//   throw JSONException(QX::UniString::Printf("Failed to parse JSON: duplicate member name '%T'.",
//                                             QX::EscapedText(name)), Source, __LINE__);
#pragma once

#include <cstddef>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/UniString.h"

namespace QX {

// Security limit: the most characters of an input text that an error message shows, so that a peer cannot
// make an error text (and the log line made of it) as long as its input. The longest content type of the
// library has 80 characters; the limit leaves room for such texts to be shown whole.
inline constexpr std::size_t MaxEscapedTextLength = 128;

// The escaped, bounded form of `text` described above. Throws only std::bad_alloc.
[[nodiscard]] VARNHOLD_EXPORT UniString EscapedText(std::string_view text,
                                                    std::size_t maxLength = MaxEscapedTextLength);
[[nodiscard]] inline UniString EscapedText(const UniString& text,
                                           std::size_t maxLength = MaxEscapedTextLength) {
    return EscapedText(text.ToStringView(), maxLength);
}
// A null pointer is shown as the empty text.
[[nodiscard]] inline UniString EscapedText(const char* text, std::size_t maxLength = MaxEscapedTextLength) {
    return EscapedText(text != nullptr ? std::string_view(text) : std::string_view(), maxLength);
}

}  // namespace QX
