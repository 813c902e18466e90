/*
 * Checks Base64 encoding and decoding against fixed vectors, against libsodium's original variant
 * on random input, and against a table of malformed texts with the status each must yield. Encoded
 * text is compared both as a std::string and as a char DataBuffer, and decoding is tried from a
 * std::string_view and from a char DataBuffer. Every decode target starts as a sentinel buffer, so
 * a refusal can be shown to leave it untouched. The fixture initialises libsodium once per suite,
 * before any test calls it.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace {

using Varnhold::Common::Base64;
using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using Text = Varnhold::Commons::DataBuffer<char>;
using Status = Base64::DecodeStatus;

// The 64 characters in value order; tests use it to skip bytes that belong to the alphabet and,
// with two '=' added, as the pool for random replacements.
constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Copies the characters of a view into a byte buffer, narrowing the size to the unsigned int that
// the DataBuffer constructor takes here.
Bytes ToBytes(std::string_view text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    return Bytes(data, static_cast<unsigned int>(text.size()));
}

std::string EncodeToString(const std::vector<unsigned char>& bytes) {
    std::string text;
    Base64::Encode(bytes.data(), bytes.size(), text);
    return text;
}

std::string SodiumEncode(const std::vector<unsigned char>& bytes) {
    // sodium_base64_ENCODED_LEN includes room for the terminating zero that sodium_bin2base64
    // writes, e.g. 3 bytes give 4 characters plus 1, which is why the string is trimmed below.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

// Whether libsodium accepts the text, and the bytes when it does.
bool SodiumDecode(std::string_view text, std::vector<unsigned char>& bytes) {
    // Every 4 characters decode to at most 3 bytes, so size / 4 * 3 fits a well-formed text, and
    // the extra 3 covers lengths that are not a multiple of four, e.g. 5 characters give 1 * 3 + 3
    // = 6 bytes of room.
    bytes.assign(text.size() / 4 * 3 + 3, 0);
    std::size_t size = 0;
    // With no ignored characters and no end pointer, libsodium must consume the whole text; a
    // non-zero return means it refused it.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    // Shrinks to the count libsodium actually wrote, dropping the slack allotted above.
    bytes.resize(size);
    return true;
}

std::vector<unsigned char> RandomBytes(std::mt19937& random, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes) {
        // Each call yields 32 random bits; only the low byte is kept.
        byte = static_cast<unsigned char>(random());
    }
    return bytes;
}

class Base64Test : public ::testing::Test {
protected:
    // sodium_init returns a negative value only on failure; 0 and 1 (already initialised) both
    // pass.
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }

    // A decode target with content of its own, so that a refused text can be seen to leave it alone.
    Bytes Sentinel() const { return ToBytes("previous content"); }
};

// Each vector goes through both Encode forms and both Decode forms, and GetEncodedSize must
// predict the text length.
TEST_F(Base64Test, KnownVectorsBothWays) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // every character of the alphabet, in order
        {std::string_view("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51"
                          "\x55\x97\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a"
                          "\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                          48),
         Alphabet}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const Bytes bytes = ToBytes(c.bytes);
        EXPECT_EQ(Base64::Encode(bytes).ToStringView(), c.text);
        EXPECT_EQ(Base64::GetEncodedSize(bytes.GetSize()), c.text.size());

        // The output starts longer than any expected text, so a match shows Encode replaces the
        // content rather than writing over its front.
        std::string text = "old text that is longer than any vector";
        Base64::Encode(bytes.GetData(), bytes.GetSize(), text);
        EXPECT_EQ(text, c.text);

        // The target holds other bytes first, so equality shows none of the old content survives
        // past the decoded size.
        Bytes decoded = Sentinel();
        ASSERT_EQ(Base64::Decode(c.text, decoded), Status::Ok);
        EXPECT_EQ(decoded, bytes);
        decoded = Sentinel();
        // The DataBuffer<char> overload is checked as a truth value, while the view overload is
        // compared with a Status.
        EXPECT_TRUE(Base64::Decode(Text(c.text.data(), static_cast<unsigned int>(c.text.size())), decoded));
        EXPECT_EQ(decoded, bytes);
    }
}

// A reused output takes exactly the new text: a shorter text leaves no tail of the old one, and
// empty input empties it.
TEST_F(Base64Test, EncodeReplacesAReusedOutput) {
    Text output = Base64::Encode(ToBytes("foobar"));
    Base64::Encode(ToBytes("f"), output);
    EXPECT_EQ(output.ToStringView(), "Zg==");
    Base64::Encode(ToBytes(""), output);
    EXPECT_TRUE(output.IsEmpty());
}

// Each malformed text must give its listed status and leave a sentinel target unchanged through
// both Decode overloads; the accepted control shows a well-formed text still passes.
TEST_F(Base64Test, RefusedTextsLeaveTheOutputUnchanged) {
    struct Case {
        std::string_view text;
        Status status;
    };
    const Case cases[] = {
        {"Zm9vYg==", Status::Ok},  // control
        {"Zh==", Status::NonZeroTrailingBits},
        {"Zm9=", Status::NonZeroTrailingBits},
        {"Zm9vYmF=", Status::NonZeroTrailingBits},
        {"Zg=", Status::InvalidLength},
        {"Zm9v=", Status::InvalidLength},
        {"A", Status::InvalidLength},
        {"AAAAA", Status::InvalidLength},
        {"Zm9v\n", Status::InvalidLength},
        {"Zm 9v", Status::InvalidLength},
        {"Zm9v\r\nZm", Status::InvalidCharacter},
        {"Zm 9", Status::InvalidCharacter},
        {"Zm-_", Status::InvalidCharacter},
        {std::string_view("Zm\0v", 4), Status::InvalidCharacter},
        {"Z!==", Status::InvalidCharacter},
        {"Z===", Status::InvalidPadding},
        {"====", Status::InvalidPadding},
        {"Zm9v====", Status::InvalidPadding},
        {"=Zm9", Status::InvalidPadding},
        {"Zg==Zg==", Status::InvalidPadding},
        {"Zm=v", Status::InvalidPadding},
        // the first fault in the text decides
        {"Z=!=", Status::InvalidPadding},
        {"Z!=A", Status::InvalidCharacter},
        {"Z!==", Status::InvalidCharacter},
        {"Zh!=", Status::InvalidCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        Bytes output = Sentinel();
        EXPECT_EQ(Base64::Decode(c.text, output), c.status);
        if (c.status != Status::Ok) {
            EXPECT_EQ(output, Sentinel());
            Bytes other = Sentinel();
            EXPECT_FALSE(
                Base64::Decode(Text(c.text.data(), static_cast<unsigned int>(c.text.size())), other));
            EXPECT_EQ(other, Sentinel());
        }
    }
}

// The length stays 12, a multiple of four, so only the character rule can refuse these texts: 191
// byte values at 12 positions make 2292 texts.
TEST_F(Base64Test, EveryByteOutsideTheAlphabetIsRefusedInEveryPosition) {
    const std::string valid = "Zm9vYmFyYmE=";
    for (unsigned int value = 0; value < 256; ++value) {
        const char character = static_cast<char>(value);
        if (Alphabet.find(character) != std::string_view::npos || character == '=') {
            continue;
        }
        for (std::size_t position = 0; position < valid.size(); ++position) {
            std::string text = valid;
            text[position] = character;
            SCOPED_TRACE(::testing::Message() << "byte " << value << " at " << position);
            Bytes output = Sentinel();
            ASSERT_EQ(Base64::Decode(text, output), Status::InvalidCharacter);
            ASSERT_EQ(output, Sentinel());
        }
    }
}

// '=' is written over each of the 8 characters of a text that needs no padding; every position but
// the last breaks the padding rule.
TEST_F(Base64Test, PaddingIsOnlyAcceptedAtTheEnd) {
    const std::string valid = "Zm9vYmFy";
    for (std::size_t position = 0; position < valid.size(); ++position) {
        std::string text = valid;
        text[position] = '=';
        SCOPED_TRACE(text);
        Bytes output = Sentinel();
        // "Zm9vYmF=" is placed correctly, but its 'y' carried bits that are now left over.
        const Status expected = position == 7 ? Status::NonZeroTrailingBits : Status::InvalidPadding;
        EXPECT_EQ(Base64::Decode(text, output), expected);
        EXPECT_EQ(output, Sentinel());
    }
}

// Besides one exact wording, each status needs a non-empty description that no earlier status has,
// checked by counting equal descriptions already seen.
TEST_F(Base64Test, DescribeNamesEveryStatus) {
    EXPECT_STREQ(Base64::Describe(Status::InvalidCharacter), "character outside the Base64 alphabet");
    const Status statuses[] = {Status::Ok, Status::InvalidLength, Status::InvalidCharacter,
                               Status::InvalidPadding, Status::NonZeroTrailingBits};
    std::vector<std::string> seen;
    for (const Status status : statuses) {
        const std::string description = Base64::Describe(status);
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), description), 0) << description;
        seen.push_back(description);
    }
}

TEST_F(Base64Test, SizesBeyondTheLimitAreRefused) {
    // 3221225469 bytes make 4294967292 characters, the largest text a buffer can hold.
    EXPECT_EQ(Base64::GetEncodedSize(3221225469u), 4294967292u);
    // Runs a call that must throw IllegalArgumentException and checks its message, error code and
    // source file; a normal return is recorded as a failure.
    const auto expectRefused = [](auto&& call, const char* message) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const QX::IllegalArgumentException& e) {
            EXPECT_STREQ(e.GetMessage().GetUTF8(), message);
            EXPECT_EQ(e.GetErrorCode(), -50);
            EXPECT_EQ(e.GetSourceFile(), "Varnhold/Common/Base64");
        }
    };
    // 3221225470 bytes round up to 1073741824 groups of three, and 1073741824 * 4 = 4294967296
    // characters is one past what an unsigned int counts.
    expectRefused([] { (void)Base64::GetEncodedSize(3221225470u); },
                  "Invalid size: the Base64 text of 3221225470 bytes exceeds 4294967295 characters.");
    // The size is refused before any byte is read, so one real byte stands in for the whole input.
    const unsigned char byte = 0;
    std::string text = "kept";
    // std::size_t(1) << 32 is beyond the unsigned int range, so this size reaches the check only
    // through the size_t overload; the output must stay "kept".
    expectRefused([&] { Base64::Encode(&byte, std::size_t(1) << 32, text); },
                  "Invalid size: the Base64 text of 4294967296 bytes exceeds 4294967295 characters.");
    EXPECT_EQ(text, "kept");
    // A null pointer with a non-zero size is refused and leaves the output alone, while null with
    // size 0 below is accepted and gives the empty text.
    expectRefused([&] { Base64::Encode(nullptr, 1, text); }, "Invalid data: data is null.");
    EXPECT_EQ(text, "kept");
    Base64::Encode(nullptr, 0, text);
    EXPECT_EQ(text, "");
}

TEST_F(Base64Test, AgreesWithLibsodiumOnRandomBytes) {
    // A fixed seed makes every run use the same bytes, so a failure repeats.
    std::mt19937 random(20240611);
    std::vector<std::size_t> sizes;
    // Every size from 0 to 300 covers each remainder modulo three many times; the larger sizes sit
    // at 4096 and 65536 and add one input of over a million bytes.
    for (std::size_t size = 0; size <= 300; ++size) {
        sizes.push_back(size);
    }
    sizes.insert(sizes.end(), {4095, 65536, 65537, 1000003});
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> bytes = RandomBytes(random, size);
        const std::string text = EncodeToString(bytes);
        ASSERT_EQ(text, SodiumEncode(bytes));
        const Text buffer = Base64::Encode(Bytes(bytes.data(), static_cast<unsigned int>(size)));
        ASSERT_EQ(buffer.ToStringView(), text);

        Bytes decoded = Sentinel();
        ASSERT_EQ(Base64::Decode(text, decoded), Status::Ok);
        ASSERT_EQ(decoded, Bytes(bytes.data(), static_cast<unsigned int>(size)));
    }
}

TEST_F(Base64Test, AcceptsExactlyWhatLibsodiumAccepts) {
    // Valid texts with one or two characters replaced by alphabet characters or '=' hit the trailing bits
    // and padding rules far more often than random text would.
    std::mt19937 random(7);
    // '=' appears twice, so a replacement picks padding 2 times in 66 instead of 1 in 65.
    const std::string characters = std::string(Alphabet) + "==";
    for (int round = 0; round < 20000; ++round) {
        // random() % 13 gives 0 to 12 bytes, at most 16 characters; an empty text has nothing to
        // change and is skipped.
        std::string text = EncodeToString(RandomBytes(random, random() % 13));
        if (text.empty()) {
            continue;
        }
        const int changes = 1 + static_cast<int>(random() % 2);
        for (int change = 0; change < changes; ++change) {
            // Only the last six characters, or all of a shorter text, are changed, where padding
            // and the final group's bits sit; for an 8-character text the index is 7 minus 0 to 5.
            text[text.size() - 1 - random() % std::min<std::size_t>(text.size(), 6)] =
                characters[random() % characters.size()];
        }
        SCOPED_TRACE(text);
        std::vector<unsigned char> expected;
        const bool accepted = SodiumDecode(text, expected);
        Bytes decoded = Sentinel();
        const Status status = Base64::Decode(text, decoded);
        // SodiumDecode reports only acceptance, so only acceptance is compared; the status is
        // printed to explain a mismatch.
        ASSERT_EQ(status == Status::Ok, accepted) << Base64::Describe(status);
        if (accepted) {
            ASSERT_EQ(decoded, Bytes(expected.data(), static_cast<unsigned int>(expected.size())));
        } else {
            ASSERT_EQ(decoded, Sentinel());
        }
    }
}

}  // namespace
