#include "varnhold-messages/Varnhold/Common/Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "varnhold-messages/QX/Endian.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"

namespace Varnhold::Common {
namespace {

constexpr const char* SourceTag = "Varnhold/Common/Base64";
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char Pad = '=';
// The largest byte count whose text still has at most 2^32 - 1 characters.
constexpr std::uint64_t MaxEncodableSize = 0xFFFFFFFFull / 4 * 3;
// Set in a decode table entry for a character outside the alphabet ('=' included). Valid entries only use
// the low 24 bits, so OR-ing the entries of a whole text leaves a mark in the high byte for any fault.
constexpr std::uint32_t InvalidMark = 0xFF000000u;

// Encode tables indexed by a whole byte: the character of its top six bits and of its low six bits, so the
// first and last character of a quantum are one lookup each, without shifting or masking.
struct EncodeTables {
    std::array<char, 256> high{};
    std::array<char, 256> low{};
};

constexpr EncodeTables MakeEncodeTables() {
    EncodeTables tables;
    for (unsigned int byte = 0; byte < 256; ++byte) {
        tables.high[byte] = Alphabet[byte >> 2];
        tables.low[byte] = Alphabet[byte & 0x3F];
    }
    return tables;
}

constexpr EncodeTables Encoding = MakeEncodeTables();

// One table per position in a quantum, holding the six bits of the character already shifted to their
// place in the 24-bit group; OR-ing the four entries gives the group.
struct DecodeTables {
    std::array<std::uint32_t, 256> position[4]{};
};

constexpr DecodeTables MakeDecodeTables() {
    DecodeTables tables;
    for (auto& table : tables.position) {
        table.fill(InvalidMark);
    }
    for (std::uint32_t value = 0; value < 64; ++value) {
        const auto character = static_cast<unsigned char>(Alphabet[value]);
        tables.position[0][character] = value << 18;
        tables.position[1][character] = value << 12;
        tables.position[2][character] = value << 6;
        tables.position[3][character] = value;
    }
    return tables;
}

constexpr DecodeTables Decoding = MakeDecodeTables();

bool IsInAlphabet(char character) noexcept {
    return Decoding.position[3][static_cast<unsigned char>(character)] != InvalidMark;
}

unsigned int CheckedEncodedSize(std::uint64_t size) {
    if (size > MaxEncodableSize) {
        throw QX::IllegalArgumentException(
            QX::UniString::Printf("Invalid size: the Base64 text of %u bytes exceeds 4294967295 characters.",
                                  static_cast<unsigned long long>(size)),
            SourceTag, __LINE__);
    }
    return static_cast<unsigned int>((size + 2) / 3 * 4);
}

// Writes the text of `size` bytes to `output`, which has room for exactly the encoded size.
void EncodeInto(const unsigned char* input, std::size_t size, char* output) noexcept {
    const unsigned char* const end = input + size;
    while (end - input >= 3) {
        const unsigned char first = input[0];
        const unsigned char second = input[1];
        const unsigned char third = input[2];
        const char quantum[4] = {Encoding.high[first], Encoding.low[((first & 0x03u) << 4) | (second >> 4)],
                                 Encoding.low[((second & 0x0Fu) << 2) | (third >> 6)], Encoding.low[third]};
        std::memcpy(output, quantum, 4);
        input += 3;
        output += 4;
    }
    if (end - input == 2) {
        output[0] = Encoding.high[input[0]];
        output[1] = Encoding.low[((input[0] & 0x03u) << 4) | (input[1] >> 4)];
        output[2] = Encoding.low[(input[1] & 0x0Fu) << 2];
        output[3] = Pad;
    } else if (end - input == 1) {
        output[0] = Encoding.high[input[0]];
        output[1] = Encoding.low[(input[0] & 0x03u) << 4];
        output[2] = Pad;
        output[3] = Pad;
    }
}

std::uint32_t DecodeGroup(const char* text) noexcept {
    return Decoding.position[0][static_cast<unsigned char>(text[0])] |
           Decoding.position[1][static_cast<unsigned char>(text[1])] |
           Decoding.position[2][static_cast<unsigned char>(text[2])] |
           Decoding.position[3][static_cast<unsigned char>(text[3])];
}

// The first fault of a text whose characters did not all decode. The last `padding` characters are '='.
Base64::DecodeStatus FindCharacterFault(std::string_view text, std::size_t padding) noexcept {
    const std::size_t payload = text.size() - padding;
    for (std::size_t index = 0; index < payload; ++index) {
        if (!IsInAlphabet(text[index])) {
            return text[index] == Pad ? Base64::DecodeStatus::InvalidPadding
                                      : Base64::DecodeStatus::InvalidCharacter;
        }
    }
    return Base64::DecodeStatus::Ok;
}

}  // namespace

unsigned int Base64::GetEncodedSize(unsigned int size) {
    return CheckedEncodedSize(size);
}

void Base64::Encode(const Varnhold::Commons::DataBuffer<unsigned char>& input,
                    Varnhold::Commons::DataBuffer<char>& output) {
    // Resizing in place keeps the storage of a reused output; it is the only step that can fail.
    output.SetSize(CheckedEncodedSize(input.GetSize()));
    EncodeInto(input.GetData(), input.GetSize(), output.GetData());
}

Varnhold::Commons::DataBuffer<char> Base64::Encode(
    const Varnhold::Commons::DataBuffer<unsigned char>& input) {
    Varnhold::Commons::DataBuffer<char> output;
    Encode(input, output);
    return output;
}

void Base64::Encode(const unsigned char* data, std::size_t size, std::string& output) {
    if (data == nullptr && size != 0) {
        QX_THROW(QX::IllegalArgumentException, SourceTag, "Invalid data: data is null.");
    }
    output.resize(CheckedEncodedSize(size));
    EncodeInto(data, size, output.data());
}

Base64::DecodeStatus Base64::Decode(std::string_view text,
                                    Varnhold::Commons::DataBuffer<unsigned char>& output) {
    // Decoded into a buffer of its own so that a refused text leaves `output` as it was.
    Varnhold::Commons::DataBuffer<unsigned char> result;
    const DecodeStatus status = DecodeInPlace(text, result);
    if (status == DecodeStatus::Ok) {
        output.Swap(result);
    }
    return status;
}

Base64::DecodeStatus Base64::DecodeInPlace(std::string_view text,
                                           Varnhold::Commons::DataBuffer<unsigned char>& output) {
    const std::size_t length = text.size();
    if (length == 0) {
        output.Clear();
        return DecodeStatus::Ok;
    }
    if (length % 4 != 0) {
        return DecodeStatus::InvalidLength;
    }
    if (length / 4 * 3 > 0xFFFFFFFFull) {
        // Unreachable with 32-bit sizes, but a string_view on a 64-bit system can be that long.
        QX_THROW(QX::IllegalArgumentException, SourceTag,
                 "Invalid size: a buffer holds at most 4294967295 bytes.");
    }
    const std::size_t padding = text[length - 1] != Pad ? 0 : text[length - 2] != Pad ? 1 : 2;
    const auto size = static_cast<unsigned int>(length / 4 * 3 - padding);

    output.SetSize(size);  // in the storage it has when that is large enough; only new bytes are zeroed
    unsigned char* out = output.GetData();
    const char* in = text.data();
    const char* const last = in + length - 4;
    std::uint32_t faults = 0;
    // Every quantum but the last is followed by at least one more output byte, so a 4-byte store that
    // writes one byte too many stays inside the buffer and the next quantum overwrites the extra byte.
    for (; in != last; in += 4, out += 3) {
        const std::uint32_t group = DecodeGroup(in);
        faults |= group;
        const std::uint32_t bytes = QX::Endian::Convert(group << 8, QX::ByteOrder::BigEndian);
        std::memcpy(out, &bytes, 4);
    }
    // The last quantum without its '=' characters, which the tables mark as invalid.
    std::uint32_t tail = 0;
    std::uint32_t trailing = 0;
    switch (padding) {
        case 0:
            tail = DecodeGroup(in);
            break;
        case 1:
            tail = Decoding.position[0][static_cast<unsigned char>(in[0])] |
                   Decoding.position[1][static_cast<unsigned char>(in[1])] |
                   Decoding.position[2][static_cast<unsigned char>(in[2])];
            trailing = tail & 0xFFu;
            break;
        default:
            tail = Decoding.position[0][static_cast<unsigned char>(in[0])] |
                   Decoding.position[1][static_cast<unsigned char>(in[1])];
            trailing = tail & 0xFFFFu;
            break;
    }
    faults |= tail;
    if ((faults & InvalidMark) != 0) {
        return FindCharacterFault(text, padding);
    }
    if (trailing != 0) {
        return DecodeStatus::NonZeroTrailingBits;
    }
    const unsigned char bytes[3] = {static_cast<unsigned char>(tail >> 16),
                                    static_cast<unsigned char>(tail >> 8), static_cast<unsigned char>(tail)};
    std::memcpy(out, bytes, 3 - padding);
    return DecodeStatus::Ok;
}

bool Base64::Decode(const Varnhold::Commons::DataBuffer<char>& input,
                    Varnhold::Commons::DataBuffer<unsigned char>& output) {
    return Decode(input.ToStringView(), output) == DecodeStatus::Ok;
}

const char* Base64::Describe(DecodeStatus status) noexcept {
    switch (status) {
        case DecodeStatus::Ok:
            return "valid Base64 text";
        case DecodeStatus::InvalidLength:
            return "length not a multiple of 4";
        case DecodeStatus::InvalidCharacter:
            return "character outside the Base64 alphabet";
        case DecodeStatus::InvalidPadding:
            return "padding '=' elsewhere than at the end of the last quantum";
        case DecodeStatus::NonZeroTrailingBits:
            return "non-zero bits after the last byte";
    }
    return "unknown Base64 status";
}

}  // namespace Varnhold::Common
