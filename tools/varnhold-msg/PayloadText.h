// PayloadText: the text forms in which varnhold-msg reads and writes payloads besides raw bytes: hex digits
// and standard Base64.
//
// Hex text may hold blanks and line breaks anywhere between digits and may start with "0x"; digits of
// either case are accepted and lower case is written. Base64 text is read as `base64 -d` reads it: line
// breaks may stand anywhere (base64 and e-mail wrap their output at 76 characters) and blanks around the
// text are ignored, as a file or a shell leaves them there; what remains is decoded strictly
// (Varnhold::Common::Base64: the formats' own Base64 stays strict, this leniency is the tool's).
//
//   std::string bytes = PayloadText::FromHex("0x00 00 00 01");   // "\0\0\0\1"
//   std::string text = PayloadText::ToBase64(bytes);              // "AAAAAQ=="
#pragma once

#include <string>
#include <string_view>

namespace VarnholdMsg {

class PayloadText final {
public:
    PayloadText() = delete;

    // The bytes of hex text. Throws QX::IllegalArgumentException (-50) "Invalid hex input: 'c' at offset N
    // is not a hex digit." or "Invalid hex input: the number of digits is odd (N).".
    static std::string FromHex(std::string_view text);
    // The bytes of Base64 text. Throws QX::IllegalArgumentException (-50) "Invalid Base64 input: 'c' at
    // offset N is not a Base64 character." (a blank inside the text included; a character that is not
    // printable is shown as "byte B"), "Invalid Base64 input: the padding at offset N is followed by more
    // text." and otherwise "Invalid Base64 input: <reason>.", the reason being
    // Varnhold::Common::Base64::Describe of the refusal. Offsets count bytes of `text` from 0.
    static std::string FromBase64(std::string_view text);

    // Lower-case hex digits of `bytes`, without separators.
    static std::string ToHex(std::string_view bytes);
    // Standard Base64 of `bytes`, padded. Throws what Varnhold::Common::Base64::Encode throws for more than
    // 3 GiB of bytes (QX::IllegalArgumentException, -50).
    static std::string ToBase64(std::string_view bytes);
};

}  // namespace VarnholdMsg
