// Varnhold::Common::Base64: conversion between bytes and Base64 text (standard alphabet A-Z a-z 0-9 + /,
// padded with '=' to whole quanta of four characters).
//
// Decoding is strict, so that every byte sequence has exactly one accepted text: the length must be a
// multiple of 4, nothing outside the alphabet is accepted (no whitespace, no line breaks, no URL-safe
// '-' or '_'), '=' may only be the last one or two characters, and the bits left over after the last byte
// must be zero. A refused text leaves the output as it was and the status says why.
//
//   std::string text;
//   Varnhold::Common::Base64::Encode(bytes, size, text);                     // "Zm9vYmFy"
//   Varnhold::Commons::DataBuffer<unsigned char> decoded;
//   using Status = Varnhold::Common::Base64::DecodeStatus;
//   if (Varnhold::Common::Base64::Decode(text, decoded) != Status::Ok) { ... }
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Varnhold::Common {

class VARNHOLD_EXPORT Base64 final {
public:
    enum class DecodeStatus {
        Ok,
        // The length of the text is not a multiple of 4.
        InvalidLength,
        // A character is neither in the alphabet nor '='.
        InvalidCharacter,
        // A '=' stands elsewhere than in the last one or two positions.
        InvalidPadding,
        // The bits after the last decoded byte are not zero.
        NonZeroTrailingBits
    };

    Base64() = delete;

    // The number of characters of the text for `size` bytes (a multiple of 4). Throws
    // QX::IllegalArgumentException ("Invalid size: the Base64 text of %u bytes exceeds 4294967295
    // characters.", -50) when it would be larger than 2^32 - 1.
    static unsigned int GetEncodedSize(unsigned int size);

    // Replaces `output` by the text of `input`. Throws QX::IllegalArgumentException (-50, as GetEncodedSize)
    // when the text would be too large, std::bad_alloc when memory runs out; `output` is then unchanged.
    static void Encode(const Varnhold::Commons::DataBuffer<unsigned char>& input,
                       Varnhold::Commons::DataBuffer<char>& output);
    // The text of `input`; throws as the overload above.
    static Varnhold::Commons::DataBuffer<char> Encode(
        const Varnhold::Commons::DataBuffer<unsigned char>& input);
    // Replaces `output` by the text of the `size` bytes at `data` (which may be null only when `size` is 0).
    // Throws QX::IllegalArgumentException ("Invalid data: data is null.", -50) for null data, and as
    // GetEncodedSize when the text would be too large; std::bad_alloc when memory runs out. `output` is
    // unchanged after any failure.
    static void Encode(const unsigned char* data, std::size_t size, std::string& output);

    // Replaces `output` by the bytes of `text` and answers Ok; the empty text gives no bytes. For refused
    // text, answers the status of the first fault in the text (a wrong length before anything else, then
    // characters from left to right, then the trailing bits) and leaves `output` unchanged. Throws
    // QX::IllegalArgumentException ("Invalid size: a buffer holds at most 4294967295 bytes.", -50) when
    // the bytes could not fit in a buffer, std::bad_alloc when memory runs out; `output` is then unchanged.
    [[nodiscard]] static DecodeStatus Decode(std::string_view text,
                                             Varnhold::Commons::DataBuffer<unsigned char>& output);
    // As Decode, but into the storage that `output` has (no allocation when it is large enough); after a
    // refusal `output` holds bytes of no meaning, so it is for scratch storage that the caller discards.
    [[nodiscard]] static DecodeStatus DecodeInPlace(std::string_view text,
                                                    Varnhold::Commons::DataBuffer<unsigned char>& output);
    // As above; answers whether the text was accepted.
    [[nodiscard]] static bool Decode(const Varnhold::Commons::DataBuffer<char>& input,
                                     Varnhold::Commons::DataBuffer<unsigned char>& output);

    // A short English description of `status`, such as "character outside the Base64 alphabet"; never null.
    static const char* Describe(DecodeStatus status) noexcept;
};

}  // namespace Varnhold::Common
