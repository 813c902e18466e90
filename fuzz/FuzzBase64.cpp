// Fuzz target: Base64. The input taken as text is accepted exactly when a plain reading of the rules
// accepts it, with the same status for refused text, which leaves the output as it was; accepted text is
// the encoding of its bytes. The input taken as bytes encodes to text of the announced size that decodes
// back to them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace {

using Base64 = Varnhold::Common::Base64;
using Status = Base64::DecodeStatus;

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// The rules read one at a time: the length first, then each character from the left ('=' only in an
// unbroken run of at most two at the end), then the bits after the last byte.
Status Expected(std::string_view text, std::string& bytes) {
    if (text.size() % 4 != 0) {
        return Status::InvalidLength;
    }
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            if (padding > 2 || i < text.size() - padding) {
                return Status::InvalidPadding;
            }
        } else if (ValueOf(text[i]) < 0) {
            return Status::InvalidCharacter;
        }
    }
    unsigned int bits = 0;
    unsigned int held = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        bits = (bits << 6) | static_cast<unsigned int>(ValueOf(text[i]));
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    if ((bits & ((1u << held) - 1)) != 0) {
        return Status::NonZeroTrailingBits;
    }
    return Status::Ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const HostileTest::Bytes sentinel = HostileTest::ToBytes("\x5A\xA5");
    HostileTest::Bytes output = sentinel;
    const Status status = Base64::Decode(input, output);
    std::string expectedBytes;
    const Status expected = Expected(input, expectedBytes);
    Fuzz::Require(status == expected, "the decoder's status differs from the rules",
                  Base64::Describe(status));
    Varnhold::Commons::DataBuffer<char> text(input.data(), static_cast<unsigned int>(input.size()));
    HostileTest::Bytes other = sentinel;
    Fuzz::Require(Base64::Decode(text, other) == (status == Status::Ok), "the two decoders disagree");
    Fuzz::Require(other == output, "the two decoders give different bytes");
    if (status != Status::Ok) {
        Fuzz::Require(output == sentinel, "refused text changed the output");
    } else {
        Fuzz::Require(output.ToStringView() == expectedBytes, "the decoded bytes differ from the rules");
        std::string encoded;
        Base64::Encode(output.GetData(), output.GetSize(), encoded);
        Fuzz::Require(encoded == input, "accepted text is not the encoding of its bytes");
    }

    std::string encoded;
    Base64::Encode(data, size, encoded);
    Fuzz::Require(encoded.size() == Base64::GetEncodedSize(static_cast<unsigned int>(size)),
                  "the text is not of the announced size");
    Fuzz::Require(Base64::Encode(HostileTest::ToBytes(input)).ToStringView() == encoded,
                  "the two encoders disagree");
    HostileTest::Bytes decoded;
    Fuzz::Require(Base64::Decode(encoded, decoded) == Status::Ok && decoded.ToStringView() == input,
                  "encoded bytes do not decode back");
    return 0;
}
