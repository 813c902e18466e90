/*
 * Tests UniString, a text type that holds UTF-8. Its constructors reject bytes that are not valid
 * UTF-8, or not 7-bit ASCII under QXCharCodeASCII, with IllegalArgumentException code -50, while
 * FromUTF8Lossy repairs bad bytes with the replacement character. A table of boundary and
 * malformed sequences is checked at several offsets against both IsValidUTF8 and the constructors.
 * Further tests cover byte size against code-point length, code-point ordering, concatenation,
 * hashing, comparison with standard strings, and the checked Printf directives.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "TestSupport.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/UniString.h"

namespace {

using QX::UniString;
using QXTest::Throws;

// Exact messages that Throws matches, together with code -50.
constexpr const char* NotUTF8 = "Invalid text: the bytes are not valid UTF-8.";
constexpr const char* NotASCII = "Invalid text: the bytes are not 7-bit ASCII.";
// The UTF-8 bytes of U+FFFD, the replacement character that lossy conversion inserts.
constexpr const char* Replacement = "\xEF\xBF\xBD";

// One sequence under test; `valid` is what IsValidUTF8 must answer for it.
struct EncodingCase {
    const char* name;
    std::string bytes;
    bool valid;
};

// Valid rows sit at the edges of each encoded length and around the surrogate range. Invalid rows
// cover overlong forms, surrogates, values past U+10FFFF, impossible lead bytes, cut sequences and
// misplaced continuation bytes.
const std::vector<EncodingCase> EncodingCases = {
    {"empty", "", true},
    {"ASCII", "A~\x7F", true},
    {"U+0080, smallest two-byte form", "\xC2\x80", true},
    {"U+07FF, largest two-byte form", "\xDF\xBF", true},
    {"U+0800, smallest three-byte form", "\xE0\xA0\x80", true},
    {"U+D7FF, just below the surrogates", "\xED\x9F\xBF", true},
    {"U+E000, just above the surrogates", "\xEE\x80\x80", true},
    {"U+FFFF", "\xEF\xBF\xBF", true},
    {"U+10000, smallest four-byte form", "\xF0\x90\x80\x80", true},
    {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", true},
    {"overlong NUL in two bytes", "\xC0\x80", false},
    {"overlong U+007F in two bytes", "\xC1\xBF", false},
    {"overlong NUL in three bytes", "\xE0\x80\x80", false},
    {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", false},
    {"overlong NUL in four bytes", "\xF0\x80\x80\x80", false},
    {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", false},
    {"surrogate U+D800", "\xED\xA0\x80", false},
    {"surrogate U+DFFF", "\xED\xBF\xBF", false},
    {"U+110000, beyond Unicode", "\xF4\x90\x80\x80", false},
    {"lead byte F5", "\xF5\x80\x80\x80", false},
    {"byte FF", "\xFF", false},
    {"two-byte form cut after its lead", "\xC3", false},
    {"three-byte form cut after two bytes", "\xE2\x82", false},
    {"four-byte form cut after three bytes", "\xF0\x9F\x98", false},
    {"lone continuation byte", "\x80", false},
    {"continuation byte after ASCII", "a\xBF", false},
    {"lead byte followed by ASCII", "\xC3(", false},
    {"three-byte form with ASCII in the middle", "\xE2(\xA1", false},
};

// Vectorised validators work in blocks of 16 to 64 bytes; faults hide where a sequence meets a block end.
const std::vector<std::size_t> PrefixLengths = {0, 14, 15, 62, 63};

TEST(UniStringTest, ValidatesUTF8AtEveryPosition) {
    for (const EncodingCase& row : EncodingCases) {
        for (std::size_t prefix : PrefixLengths) {
            for (const char* suffix : {"", "z"}) {
                // For example, prefix 15 with a three-byte sequence puts its bytes at offsets 15
                // to 17, across offset 16; suffix "z" checks that a valid byte after a fault is
                // still handled.
                const std::string bytes = std::string(prefix, 'p') + row.bytes + suffix;
                SCOPED_TRACE(std::string(row.name) + ", prefix " + std::to_string(prefix) + ", suffix '" +
                             suffix + "'");
                EXPECT_EQ(QX::IsValidUTF8(bytes.data(), bytes.size()), row.valid);
                if (row.valid) {
                    // Valid bytes pass unchanged through both the checking constructor and the
                    // lossy conversion.
                    EXPECT_EQ(UniString(std::string_view(bytes)).ToStdString(), bytes);
                    EXPECT_EQ(UniString::FromUTF8Lossy(bytes).ToStdString(), bytes);
                } else {
                    // Both the pointer-and-length constructor and the C-string constructor must
                    // refuse the same bytes.
                    EXPECT_TRUE(Throws<QX::IllegalArgumentException>(
                        [&] { UniString text(bytes.data(), bytes.size()); }, NotUTF8, -50));
                    EXPECT_TRUE(Throws<QX::IllegalArgumentException>([&] { UniString text(bytes.c_str()); },
                                                                     NotUTF8, -50));
                    // The repaired text must be valid, hold at least one replacement, and keep the
                    // 'p' prefix and the suffix intact, so a fault never swallows its valid
                    // neighbours.
                    const UniString repaired = UniString::FromUTF8Lossy(bytes);
                    EXPECT_TRUE(QX::IsValidUTF8(repaired.GetUTF8(), repaired.GetSize()));
                    EXPECT_NE(repaired.ToStringView().find(Replacement), std::string_view::npos);
                    EXPECT_EQ(repaired.ToStringView().substr(0, prefix), std::string(prefix, 'p'));
                    EXPECT_TRUE(repaired.ToStringView().ends_with(suffix));
                }
            }
        }
    }
}

TEST(UniStringTest, LossyConversionReplacesEachBadByte) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::string r = Replacement;
    // Each bad byte becomes one replacement: C0 80 gives two, the surrogate ED A0 80 gives three,
    // F4 90 80 80 gives four. A valid e-acute beside FF survives whole.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9" + r + "\xC3\xA9"},
        {"\xC0\x80", r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\x80\x80x", r + r + "x"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(UniString::FromUTF8Lossy(row.bytes).ToStdString(), row.expected);
    }
}

TEST(UniStringTest, ASCIICodeTakesSevenBitTextOnly) {
    // 0x7F is still 7-bit, so the ASCII code accepts it.
    EXPECT_EQ(UniString("Base64+/=\x7F", QXCharCodeASCII), "Base64+/=\x7F");
    EXPECT_TRUE(Throws<QX::IllegalArgumentException>([] { UniString text("caf\xC3\xA9", QXCharCodeASCII); },
                                                     NotASCII, -50));
    EXPECT_TRUE(Throws<QX::IllegalArgumentException>([] { UniString text("ab\x80", 3, QXCharCodeASCII); },
                                                     NotASCII, -50));
    // 5 is outside the known character codes, and the message reports the number it was given.
    EXPECT_TRUE(Throws<QX::IllegalArgumentException>([] { UniString text("a", static_cast<QXCharCode>(5)); },
                                                     "Invalid character code: 5.", -50));
}

TEST(UniStringTest, LengthConstructorKeepsEmbeddedNul) {
    // With an explicit length the NUL is kept as one code point, so size and length are both 3.
    const UniString text("a\0b", 3);
    EXPECT_EQ(text.GetSize(), 3u);
    EXPECT_EQ(text.GetLength(), 3u);
    EXPECT_EQ(text.ToStdString(), std::string("a\0b", 3));
    EXPECT_EQ(text.ToCStr(QXCharCodeASCII), std::string("a\0b", 3));
    // Without a length the constructor stops at the first NUL, giving size 1, and a null pointer
    // gives empty text.
    EXPECT_EQ(UniString("a\0b").GetSize(), 1u);
    EXPECT_TRUE(UniString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(UniStringTest, ToCStrRefusesWhatTheCodeCannotHold) {
    const UniString text("caf\xC3\xA9");
    // ToCStr with no code returns the UTF-8 bytes; asking for ASCII throws on e-acute instead of
    // dropping or replacing it.
    EXPECT_EQ(text.ToCStr(), "caf\xC3\xA9");
    EXPECT_EQ(UniString("plain").ToCStr(QXCharCodeASCII), "plain");
    EXPECT_TRUE(
        Throws<QX::IllegalArgumentException>([&] { (void)text.ToCStr(QXCharCodeASCII); }, NotASCII, -50));
}

TEST(UniStringTest, GetLengthCountsCodePoints) {
    const UniString text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, é, €, U+1F600
    // Bytes 1 + 2 + 3 + 4 make size 10, while the four characters make length 4.
    EXPECT_EQ(text.GetSize(), 10u);
    EXPECT_EQ(text.GetLength(), 4u);
    EXPECT_EQ(UniString().GetLength(), 0u);
}

TEST(UniStringTest, ComparesInCodePointOrder) {
    const UniString a("a"), ab("ab"), b("b"), eAcute("\xC3\xA9"), z("z");
    EXPECT_TRUE(a < ab);
    EXPECT_TRUE(ab < b);
    // Byte order of UTF-8 is code point order only when bytes compare unsigned.
    EXPECT_TRUE(z < eAcute);
    // The lead bytes EF and F0 order U+FFFF below U+10000, matching code-point order.
    EXPECT_TRUE(UniString("\xEF\xBF\xBF") < UniString("\xF0\x90\x80\x80"));
    EXPECT_EQ(a, UniString("a"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == "a");
    EXPECT_FALSE(a == "ab");
    // A null C string equals nothing, not even empty text.
    EXPECT_FALSE(UniString() == static_cast<const char*>(nullptr));
}

TEST(UniStringTest, ConcatenatesAndSwaps) {
    UniString text("caf");
    // operator+ leaves both operands unchanged, += appends in place, and Swap exchanges the
    // contents.
    const UniString joined = text + UniString("\xC3\xA9");
    EXPECT_EQ(joined, "caf\xC3\xA9");
    EXPECT_EQ(text, "caf");
    text += joined;
    EXPECT_EQ(text, "cafcaf\xC3\xA9");
    UniString other("x");
    text.Swap(other);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(other, "cafcaf\xC3\xA9");
}

TEST(UniStringTest, EqualTextsHashAlike) {
    const std::string longText(100, 'q');
    // The two texts are built differently, one by the checking constructor and one by
    // FromValidUTF8 from a moved std::string, yet they must hash and compare alike. That lets the
    // set keep 2 of the 3 inserted values.
    const UniString first(longText.c_str());
    const UniString second = UniString::FromValidUTF8(std::string(longText));
    EXPECT_EQ(first.Hash(), second.Hash());
    std::unordered_set<UniString> set = {first, second, UniString("other")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(UniString(longText.c_str())), 1u);
}

TEST(UniStringTest, MeetsTheStandardLibrary) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"ASCII", "application/vnd.kolvenmark.varnhold.boolean+json"},
        {"multi-byte", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"embedded NUL", std::string("a\0b", 3)},
        {"longer than a short-string buffer", std::string(100, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UniString text(std::string_view(c.bytes));
        std::ostringstream stream;
        stream << text << '|';
        // Streaming writes the bytes as they are, NUL and multi-byte characters included, with no
        // quoting or conversion.
        EXPECT_EQ(stream.str(), c.bytes + "|") << "streams its UTF-8 bytes as they are";
        EXPECT_TRUE(text == std::string_view(c.bytes));
        EXPECT_TRUE(std::string_view(c.bytes) == text);
        EXPECT_TRUE(text == c.bytes);
        EXPECT_FALSE(text != c.bytes);
        EXPECT_TRUE(text != std::string_view(c.bytes + "x"));
        // std::hash<UniString> must agree between the string_view construction and FromValidUTF8.
        EXPECT_EQ(std::hash<UniString>()(text), std::hash<UniString>()(UniString::FromValidUTF8(c.bytes)));
    }
    EXPECT_TRUE(UniString("json") == "json");
    EXPECT_TRUE("json" == UniString("json"));
    EXPECT_TRUE(UniString("json") != "jso");
    // Bytes that are not UTF-8 equal no UniString; a string_view is converted only on request, and checked.
    EXPECT_FALSE(UniString(Replacement) == std::string_view("\xFF"));
    static_assert(!std::is_convertible_v<std::string_view, UniString>);
    // The explicit string_view constructor validates its input: C3 followed by '(' is a lead byte
    // with no continuation.
    EXPECT_TRUE(Throws<QX::IllegalArgumentException>([] { UniString text(std::string_view("ab\xC3(")); },
                                                     NotUTF8, -50));
}

TEST(UniStringTest, PrintfFormatsEachDirective) {
    struct Case {
        const char* name;
        std::function<UniString()> format;
        const char* expected;
    };
    const UniString uniText("\xC3\xA9t\xC3\xA9");
    // %s takes 8-bit C strings: null prints "(null)" and bad bytes are replaced. %T takes a
    // UniString or its ToPrintf form, %d and %i reach long long, %u reaches unsigned long long,
    // and %% prints one '%'.
    const Case cases[] = {
        {"%s", [] { return UniString::Printf("<%s>", "text"); }, "<text>"},
        {"%s null", [] { return UniString::Printf("%s", static_cast<const char*>(nullptr)); }, "(null)"},
        {"%s damaged", [] { return UniString::Printf("%s", "a\xFF"); }, "a\xEF\xBF\xBD"},
        {"%T", [&] { return UniString::Printf("%T!", uniText.ToPrintf()); }, "\xC3\xA9t\xC3\xA9!"},
        {"%d", [] { return UniString::Printf("%d", -42); }, "-42"},
        {"%i", [] { return UniString::Printf("%i", LLONG_MIN); }, "-9223372036854775808"},
        {"%d long", [] { return UniString::Printf("%d", 1234567890123L); }, "1234567890123"},
        {"%u", [] { return UniString::Printf("%u", 0u); }, "0"},
        {"%u largest", [] { return UniString::Printf("%u", ULLONG_MAX); }, "18446744073709551615"},
        {"%%", [] { return UniString::Printf("100%% of %u%%", 5u); }, "100% of 5%"},
        {"all", [&] { return UniString::Printf("%T+%s=%u", uniText, "b", 3u); }, "\xC3\xA9t\xC3\xA9+b=3"},
        {"no directive", [] { return UniString::Printf("plain"); }, "plain"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.format(), row.expected);
    }
}

TEST(UniStringTest, PrintfRefusesMismatchedArguments) {
    struct Case {
        const char* name;
        std::function<void()> format;
        const char* message;
    };
    const UniString text("t");
    // Each directive needs an argument of its own kind, counted from 1, and surplus arguments,
    // unknown directives, a trailing '%' and a null format all throw. The control row shows that a
    // well-matched call passes.
    const Case cases[] = {
        {"control", [] { (void)UniString::Printf("%s=%d", "a", 1); }, nullptr},
        {"missing argument", [] { (void)UniString::Printf("%d"); },
         "Invalid format: directive '%d' has no argument."},
        {"second argument missing", [] { (void)UniString::Printf("%s %T", "a"); },
         "Invalid format: directive '%T' has no argument."},
        {"number for %s", [] { (void)UniString::Printf("%s", 5); },
         "Invalid format: argument 1 does not suit directive '%s'."},
        {"UniString for %s", [&] { (void)UniString::Printf("%s", text); },
         "Invalid format: argument 1 does not suit directive '%s'."},
        {"8-bit text for %T", [] { (void)UniString::Printf("%s%T", "a", "b"); },
         "Invalid format: argument 2 does not suit directive '%T'."},
        {"text for %d", [] { (void)UniString::Printf("%d", "7"); },
         "Invalid format: argument 1 does not suit directive '%d'."},
        {"text for %u", [&] { (void)UniString::Printf("%u", text); },
         "Invalid format: argument 1 does not suit directive '%u'."},
        {"surplus argument", [] { (void)UniString::Printf("%d", 1, 2); },
         "Invalid format: more arguments than directives."},
        {"argument without directive", [] { (void)UniString::Printf("plain", "a"); },
         "Invalid format: more arguments than directives."},
        {"unknown directive", [] { (void)UniString::Printf("%x", 1); },
         "Invalid format: unknown directive after '%'."},
        {"trailing %", [] { (void)UniString::Printf("50%"); },
         "Invalid format: unknown directive after '%'."},
        {"null format", [] { (void)UniString::Printf(nullptr); }, "Invalid format: format is null."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.message == nullptr) {
            EXPECT_NO_THROW(row.format());
        } else {
            EXPECT_TRUE(Throws<QX::IllegalArgumentException>(row.format, row.message, -50));
        }
    }
}

TEST(UniStringTest, PrintfResultIsValidUTF8EvenForDamagedFormat) {
    // Either outcome is accepted: Printf may repair the damaged format or refuse it with -50. What
    // it must never do is return bytes that are not valid UTF-8.
    try {
        const UniString text = UniString::Printf("bad \xFF format %d", 1);
        EXPECT_TRUE(QX::IsValidUTF8(text.GetUTF8(), text.GetSize()));
    } catch (const QX::IllegalArgumentException& e) {
        EXPECT_EQ(e.GetErrorCode(), -50);
    }
}

}  // namespace
