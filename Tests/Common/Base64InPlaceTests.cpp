// Base64::DecodeInPlace: the bytes and the status of Base64::Decode, in the storage the target has.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace {

using Varnhold::Common::Base64;
using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;

// The text of every byte value, and of `size` bytes of a simple pattern.
std::string EncodedPattern(unsigned int size) {
    std::string bytes;
    for (unsigned int i = 0; i < size; ++i) {
        bytes += static_cast<char>(i * 7 + 3);
    }
    std::string text;
    Base64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text);
    return text;
}

// Targets of each kind a decoder meets: empty, too small for the bytes, large enough for every text here.
Bytes Target(int kind) {
    switch (kind) {
        case 0:
            return Bytes();
        case 1:
            return Bytes(reinterpret_cast<const unsigned char*>("ab"), 2);
        default:
            return Bytes(1000);
    }
}

TEST(Base64InPlace, GivesTheBytesAndTheStatusOfDecodeInTheStorageTheTargetHas) {
    const std::string texts[] = {
        // Accepted.
        "", "Zg==", "Zm8=", "Zm9v", "Zm9vYmFy", "++//", EncodedPattern(256), EncodedPattern(301),
        // Refused: length, character, padding, trailing bits; a fault at the end of a long text.
        "Zg=", "Zm9v=", "A", "Zm9v\n", "Z!==", "Zm-_", std::string("Zm\0v", 4), "Z===", "====", "Zm=v",
        "Zg==Zg==", "=Zm9", "Zh==", "Zm9=", EncodedPattern(300) + "Zh==", EncodedPattern(300) + "Z!==",
        "!" + EncodedPattern(300).substr(1)};
    for (const std::string& text : texts) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(text.substr(0, 16) + (text.size() > 16 ? "..." : "") + ", target " +
                         std::to_string(kind));
            Bytes decoded = Target(kind);
            Bytes inPlace = Target(kind);
            const unsigned char* const storage = inPlace.GetData();
            const unsigned int capacity = inPlace.GetCapacity();
            const Base64::DecodeStatus status = Base64::Decode(text, decoded);
            ASSERT_EQ(Base64::DecodeInPlace(text, inPlace), status);
            if (status == Base64::DecodeStatus::Ok) {
                EXPECT_EQ(inPlace.ToStringView(), decoded.ToStringView());
                if (decoded.GetSize() <= capacity) {
                    EXPECT_EQ(inPlace.GetData(), storage) << "a target large enough keeps its storage";
                }
            }
        }
    }
}

}  // namespace
