/*
 * Checks QX::EscapedText, which turns arbitrary bytes into text that is safe to show. Controls,
 * the listed format characters, backslash and quotes become escapes, and bytes that are not valid
 * UTF-8 become \x escapes. The output is cut after MaxEscapedTextLength characters, and "..." is
 * appended. A table of cases fixes the exact output. Exhaustive and oversized inputs check that
 * the result is always valid UTF-8, contains no control byte and stays bounded in size. Further
 * calls cover other limits and argument types.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "varnhold-messages/QX/EscapedText.h"
#include "varnhold-messages/QX/UniString.h"

namespace {

using QX::EscapedText;
using QX::MaxEscapedTextLength;

// The name is shown through SCOPED_TRACE; shown is the exact text that EscapedText must return for
// input.
struct EscapeCase {
    const char* name;
    std::string input;
    std::string shown;
};

// Concatenates piece count times; a count of 0 gives an empty string.
std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// LimitA fills the limit exactly, and BelowLimitA leaves room for one more character, so the cases
// can place the cut on a chosen character.
const std::string LimitA(MaxEscapedTextLength, 'a');
const std::string BelowLimitA(MaxEscapedTextLength - 1, 'a');

// The final cases show that the limit counts characters, not bytes. A four-byte character that is
// the last one within the limit counts once. Each invalid byte counts as one character, so
// MaxEscapedTextLength + 1 bytes of FF give MaxEscapedTextLength escapes followed by "...". An
// incomplete character that straddles the cut has its first byte shown as an escape, then the cut.
const std::vector<EscapeCase> EscapeCases = {
    {"plain text is shown as it is", "application/vnd.kolvenmark.varnhold.boolean+json",
     "application/vnd.kolvenmark.varnhold.boolean+json"},
    {"empty", "", ""},
    {"terminal title sequence", "\x1b]0;pwned\x07x", "\\u001b]0;pwned\\u0007x"},
    {"NUL inside the text", std::string("a\0b", 3), "a\\u0000b"},
    {"tab, line feed, carriage return", "\t\n\r", "\\u0009\\u000a\\u000d"},
    {"unit separator U+001F", "\x1f", "\\u001f"},
    {"space and tilde stay", " ~", " ~"},
    {"DEL", "\x7f", "\\u007f"},
    {"C1 control CSI U+009B", "\xC2\x9B", "\\u009b"},
    {"C1 control U+0080", "\xC2\x80", "\\u0080"},
    {"no-break space U+00A0 stays", "\xC2\xA0", "\xC2\xA0"},
    {"Arabic letter mark U+061C", "\xD8\x9C", "\\u061c"},
    {"right-to-left mark U+200F", "\xE2\x80\x8F", "\\u200f"},
    {"line separator U+2028", "\xE2\x80\xA8", "\\u2028"},
    {"right-to-left override U+202E", "\xE2\x80\xAE", "\\u202e"},
    {"isolate U+2066 and pop U+2069", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
    {"neighbours U+2027, U+202F, U+2065, U+206A stay", "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    {"backslash", "a\\b", "a\\\\b"},
    {"quotes cannot end the quotes around the piece", "it's \"x\"", "it\\'s \\\"x\\\""},
    {"printable non-ASCII stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"byte FF", "\xFF", "\\xff"},
    {"lone continuation byte", "a\x80", "a\\x80"},
    {"lead byte followed by ASCII", "\xC3(", "\\xc3("},
    {"overlong NUL", "\xC0\x80", "\\xc0\\x80"},
    {"surrogate U+D800", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
    {"four-byte form cut after three bytes", "\xF0\x9F\x98", "\\xf0\\x9f\\x98"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"exactly the limit is shown whole", LimitA, LimitA},
    {"one past the limit is cut", LimitA + "b", LimitA + "..."},
    {"a four-byte character as the last of the limit", BelowLimitA + "\xF0\x9F\x98\x80",
     BelowLimitA + "\xF0\x9F\x98\x80"},
    {"the cut falls before a four-byte character", LimitA + "\xF0\x9F\x98\x80", LimitA + "..."},
    {"the cut falls between two four-byte characters", BelowLimitA + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
     BelowLimitA + "\xF0\x9F\x98\x80..."},
    {"the cut falls between two escapes", BelowLimitA + "\x1b\x1b", BelowLimitA + "\\u001b..."},
    {"invalid bytes count one character each", std::string(MaxEscapedTextLength + 1, '\xFF'),
     Repeat("\\xff", MaxEscapedTextLength) + "..."},
    {"a character damaged at the cut", BelowLimitA + "\xE2\x82", BelowLimitA + "\\xe2..."},
};

TEST(EscapedTextTest, EscapesAndBoundsEachCase) {
    for (const EscapeCase& c : EscapeCases) {
        SCOPED_TRACE(c.name);
        const QX::UniString shown = EscapedText(c.input);
        EXPECT_EQ(shown.ToStdString(), c.shown);
        // The result must be valid UTF-8 even when the input is not.
        EXPECT_TRUE(QX::IsValidUTF8(shown.GetUTF8(), shown.GetSize()));
    }
}

// Every single byte and every character of U+0000 to U+FFFF comes out as valid UTF-8 without a control
// byte, whatever it is.
TEST(EscapedTextTest, NoControlByteSurvives) {
    // Fails on any C0 control byte or DEL in the output, and prints the offending input.
    auto check = [](const std::string& input) {
        const QX::UniString shown = EscapedText(input);
        EXPECT_TRUE(QX::IsValidUTF8(shown.GetUTF8(), shown.GetSize()));
        for (const char byte : shown.ToStringView()) {
            const auto value = static_cast<unsigned char>(byte);
            ASSERT_FALSE(value < 0x20 || value == 0x7F) << "input " << testing::PrintToString(input);
        }
        // A C1 control is two bytes in UTF-8: C2 80 to C2 9F.
        EXPECT_EQ(shown.ToStringView().find("\xC2\x80"), std::string_view::npos);
        EXPECT_EQ(shown.ToStringView().find("\xC2\x9B"), std::string_view::npos);
    };
    // Covers all 256 single bytes, including 0x80 to 0xFF, which are invalid when they stand
    // alone.
    for (int byte = 0; byte < 256; ++byte) {
        check(std::string(1, static_cast<char>(byte)));
    }
    // Surrogates are skipped because they have no valid UTF-8 form. Codes below 0x800 take two
    // bytes and the rest take three; for example, U+00E9 becomes C3 A9.
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        std::string text;
        if (code < 0x800) {
            text = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
        } else {
            text = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))};
        }
        check(text);
    }
}

// The answer is bounded whatever the size of the input: each shown character takes at most six bytes.
TEST(EscapedTextTest, HugeInputGivesBoundedText) {
    // The three fills are a plain letter, a control byte that becomes an escape, and an invalid
    // byte that becomes a \x escape.
    for (const char fill : {'a', '\x1b', '\xFF'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(fill)));
        const std::string huge(1024 * 1024, fill);
        const QX::UniString shown = EscapedText(huge);
        EXPECT_LE(shown.GetSize(), MaxEscapedTextLength * 6 + 3);
        EXPECT_EQ(shown.ToStringView().substr(shown.GetSize() - 3), "...");
    }
}

TEST(EscapedTextTest, OtherLimitsAndArgumentForms) {
    // The second argument replaces the default limit: with a limit of 2 "abc" is cut to "ab...",
    // and with 3 it is shown whole. A limit of 0 gives only "..." for non-empty text, but an empty
    // string for empty text.
    EXPECT_EQ(EscapedText("abc", 2).ToStdString(), "ab...");
    EXPECT_EQ(EscapedText("abc", 3).ToStdString(), "abc");
    EXPECT_EQ(EscapedText("abc", 0).ToStdString(), "...");
    EXPECT_EQ(EscapedText("", 0).ToStdString(), "");
    // A null const char* is treated as empty text.
    EXPECT_EQ(EscapedText(static_cast<const char*>(nullptr)).ToStdString(), "");
    EXPECT_EQ(EscapedText(QX::UniString("tab\there")).ToStdString(), "tab\\u0009here");
    // The literal is split so that "abc" is not read as part of the \x1b hex escape. The
    // string_view length of 2 keeps only the escape byte and 'a'.
    EXPECT_EQ(EscapedText(std::string_view("\x1b"
                                           "abc",
                                           2))
                  .ToStdString(),
              "\\u001ba");
}

}  // namespace
