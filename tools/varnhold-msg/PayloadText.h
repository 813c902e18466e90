// PayloadText: the text forms in which varnhold-msg reads and writes payloads besides raw bytes: hex digits
// and standard Base64.
//
// Hex text may hold blanks and line breaks anywhere between digits and may start with "0x"; digits of
// either case are accepted and lower case is written. Base64 is strict (Varnhold::Common::Base64), except
// that blanks and line breaks around the text are ignored, as a file or a shell leaves them there.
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
    // The bytes of Base64 text. Throws QX::IllegalArgumentException (-50) "Invalid Base64 input: <reason>.",
    // the reason being Varnhold::Common::Base64::Describe of the refusal.
    static std::string FromBase64(std::string_view text);

    // Lower-case hex digits of `bytes`, without separators.
    static std::string ToHex(std::string_view bytes);
    // Standard Base64 of `bytes`, padded. Throws what Varnhold::Common::Base64::Encode throws for more than
    // 3 GiB of bytes (QX::IllegalArgumentException, -50).
    static std::string ToBase64(std::string_view bytes);
};

}  // namespace VarnholdMsg
