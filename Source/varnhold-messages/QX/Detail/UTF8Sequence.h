// The UTF-8 decoding step that QX::UniString's lossy conversion and QX::EscapedText share: the length of
// the valid sequence that starts at a byte, by the rules that IsValidUTF8 applies to a whole text (no
// overlong forms, no surrogates, nothing above U+10FFFF). Internal to the library.
#pragma once

#include <cstddef>

namespace QX::Detail {

// Length (1 to 4) of the valid UTF-8 sequence at `data`, or 0 when none starts there. `size` > 0 is the
// number of bytes readable from `data`.
std::size_t UTF8SequenceLength(const unsigned char* data, std::size_t size) noexcept;

}  // namespace QX::Detail
