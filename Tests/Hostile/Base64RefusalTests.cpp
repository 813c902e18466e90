// Base64 as the JSON decoders of authentication requests (the ticket) and multipart messages (the part
// contents) take it: the test vectors of RFC 4648 round-trip, and text that is not strict standard Base64
// is refused with the decoder's exception while the target keeps what it held.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostileTestSupport.h"

using namespace HostileTest;

namespace {

// Drives Base64 text through two JSON carriers, a ticket in an authentication request and the
// content of a multipart part. Each Carrier wraps the text in a document and reads the decoded
// bytes back out of the message. PairOf supplies the codec pair for the carrier's content type.
// The round-trip test decodes into a fresh target, then re-encodes and compares with the document.
// The refusal test decodes into a target holding the class's sample and compares the exception
// texts.
const char* const RequestType = "application/vnd.kolvenmark.varnhold.authentication-request+json";
const char* const MultipartType = "application/vnd.kolvenmark.varnhold.multipart+json";

// Where Base64 text travels: the document around it (written as the encoder writes it), the bytes the
// decoded message holds, and the decoder's texts for refused Base64.
struct Carrier {
    const char* name;
    const char* contentType;
    // The document must match the encoder's output byte for byte, because the round-trip test
    // compares Encode's result with it.
    std::string (*document)(const std::string& text);
    // Casts to the carrier's own message class, so it only holds for targets made by that
    // carrier's pair.
    std::string (*bytes)(const Messages::Message& message);
    const char* failure;
    const char* causePrefix;
};

const Carrier Carriers[] = {
    {"ticket", RequestType,
     [](const std::string& text) { return R"({"username":"u","ticket":")" + text + R"("})"; },
     [](const Messages::Message& message) {
         return std::string(
             static_cast<const Messages::AuthenticationRequestMessage&>(message).GetTicket().ToStringView());
     },
     "Failed to decode authentication request message.", "Invalid ticket: "},
    {"part content", MultipartType,
     [](const std::string& text) {
         return R"({"parts":[{"content-type":"a/b","content":")" + text + R"("}]})";
     },
     [](const Messages::Message& message) {
         // Reads part 0 only; every document built by this carrier holds exactly one part.
         return std::string(static_cast<const Messages::MultipartMessage&>(message)
                                .GetParts()[0]
                                ->GetContent()
                                .ToStringView());
     },
     "Failed to decode multipart message.", "Invalid content of part 0: "},
};

const Pair& PairOf(const Carrier& carrier) {
    // Dereferences the result unchecked, so the content type must have a JSON pair.
    return *FindPair(WireFormat::Json, carrier.contentType);
}

// `character` inside a JSON string.
std::string InJson(char32_t character) {
    if (character == '"' || character == '\\' || character < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned int>(character));
        return escape;
    }
    std::string utf8;
    if (character < 0x80) {
        utf8 += static_cast<char>(character);
    } else if (character < 0x800) {
        utf8 += static_cast<char>(0xC0 | (character >> 6));
        utf8 += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        utf8 += static_cast<char>(0xE0 | (character >> 12));
        utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (character & 0x3F));
    }
    return utf8;
}

bool InAlphabet(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Refused texts as they stand in the JSON string.
std::vector<std::string> RefusedTexts() {
    // Covers padding on a group that needs none or the wrong amount, lengths that are not a
    // multiple of four, escaped line breaks, padding in the middle, the URL-safe characters '-'
    // and '_', and a leading space.
    std::vector<std::string> texts = {
        "Zh==",       "Zg=",      "Zm9v=", "Z===",     "A",    "AAAAA", "Zm9v\\n", "Zg==\\n",
        "Zm9v\\r\\n", "Zg==Zg==", "====",  "Zm9vY===", "Zm-v", "Zm_v",  " Zm9v"};
    std::vector<char32_t> outside;
    // Every ASCII code outside the alphabet and '=', control characters and DEL included.
    for (char32_t c = 0; c < 0x80; ++c) {
        if (!InAlphabet(c) && c != '=') {
            outside.push_back(c);
        }
    }
    // Two characters that take two UTF-8 bytes and two that take three.
    outside.insert(outside.end(), {0xA0, 0xE9, 0x2028, 0xFF21});
    for (char32_t c : outside) {
        // Each character is put at the end of a group, at its start, and inside a padded group, so
        // the refusal is checked wherever the character stands.
        texts.push_back("Zm9" + InJson(c));
        texts.push_back(InJson(c) + "m9v");
        texts.push_back("Zm9vYm" + InJson(c) + "=");
    }
    return texts;
}

}  // namespace

TEST(Base64RefusalTest, TestVectorsRoundTrip) {
    struct Vector {
        const char* bytes;
        const char* text;
    };
    const Vector vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Carrier& carrier : Carriers) {
        SCOPED_TRACE(carrier.name);
        const Pair& pair = PairOf(carrier);
        for (const Vector& vector : vectors) {
            const std::string document = carrier.document(vector.text);
            SCOPED_TRACE(document);
            const auto target = pair.makeTarget();
            const Outcome outcome = TryDecode(pair, document, *target);
            // Only the ticket carrier refuses the empty vector; a multipart part may have empty
            // content.
            if (*vector.bytes == '\0' && pair.GetContentType() == RequestType) {
                // A ticket is never empty.
                EXPECT_EQ(outcome.name, "IllegalArgumentException");
                EXPECT_EQ(outcome.message, "Invalid ticket: ticket is empty.");
                continue;
            }
            ASSERT_TRUE(outcome.decoded) << outcome.Summary() << " " << outcome.cause;
            EXPECT_EQ(carrier.bytes(*target), vector.bytes);
            // Re-encoding to the same document shows that decoding and encoding are exact inverses
            // for these vectors.
            EXPECT_EQ(Encode(pair.Codec(), *target), document);
        }
    }
}

TEST(Base64RefusalTest, TextThatIsNotStrictBase64IsRefused) {
    const std::vector<std::string> texts = RefusedTexts();
    for (const Carrier& carrier : Carriers) {
        SCOPED_TRACE(carrier.name);
        const Pair& pair = PairOf(carrier);
        // Taken before any decode, so it records what an untouched sample encodes to.
        const std::string sample = SampleEncoding(pair);
        for (const std::string& text : texts) {
            const std::string document = carrier.document(text);
            SCOPED_TRACE(document);
            const auto target = pair.makeSample();
            const Outcome outcome = TryDecode(pair, document, *target);
            EXPECT_EQ(outcome.name, "MessageCodecException");
            EXPECT_EQ(outcome.message, carrier.failure);
            // rfind with position 0 answers 0 only when the cause begins with the prefix.
            EXPECT_EQ(outcome.cause.rfind(carrier.causePrefix, 0), 0u) << outcome.cause;
            // Any partial write into the target during a refused decode would change this
            // encoding.
            EXPECT_EQ(Encode(pair.Codec(), *target), sample);
        }
    }
}
