// JDOMParser::TryReadSingleMember, the reader of {"<name>":<value>} documents without a tree: whatever it
// takes, it reads exactly as the parser followed by ObjectValue::GetMandatoryMember does; whatever it does
// not take, it leaves alone (the target and the channel's window), for the parser to decide.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Support/Catch.h"
#include "Support/ShortReadChannel.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/QX/Limits.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

namespace QX {
inline void PrintTo(const UniString& text, std::ostream* stream) {
    *stream << '"' << text.ToStringView() << '"';
}
}  // namespace QX

namespace {

namespace Messages = Varnhold::Server::Communication::Messages;

// The types a document may be read as, as bits of the set of types that must take a document.
enum Takes : unsigned int {
    None = 0,
    Bool = 1,
    UInt32 = 2,
    UInt64 = 4,
    Text = 8,
    Number = UInt32 | UInt64,
};

// Two targets for each type, so that a refusal that writes either value is seen.
template <class T>
std::vector<T> Sentinels() {
    if constexpr (std::is_same_v<T, QX::UniString>) {
        return {QX::UniString("a text that was there before"), QX::UniString()};
    } else if constexpr (std::is_same_v<T, bool>) {
        return {false, true};
    } else {
        return {T(0xDEADBEEFu), T(0)};
    }
}

// Control characters and bytes beyond ASCII as \xNN, so that a trace shows the document.
std::string Visible(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The general path: the value that parsing and reading the member give, or nothing when either refuses.
template <class T>
std::optional<T> ReadWithTree(const std::string& text, std::string_view name) {
    std::optional<T> result;
    const TestSupport::Failure failure = TestSupport::Catch([&] {
        T value{};
        JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(text))->GetMandatoryMember(name, value);
        result = value;
    });
    return failure.raised ? std::nullopt : result;
}

// Either the fast path takes the document with the general path's value, having consumed it all, or it
// refuses it and changes neither the target nor the channel.
template <class T>
void ExpectFastPathAgrees(const std::string& text, std::string_view name, bool mustTake) {
    const std::optional<T> general = ReadWithTree<T>(text, name);
    for (const T& sentinel : Sentinels<T>()) {
        QX::MemoryIBinaryChannel channel(text);
        T out = sentinel;
        if (JSON::JDOMParser::TryReadSingleMember(channel, name, out)) {
            ASSERT_TRUE(general.has_value()) << "taken, but the parser or the member read refuses it";
            EXPECT_EQ(out, *general);
            EXPECT_EQ(channel.GetPosition(), text.size());
            EXPECT_TRUE(channel.GetWindow().empty());
        } else {
            EXPECT_FALSE(mustTake) << "the simplest form is left to the parser";
            EXPECT_EQ(out, sentinel);
            EXPECT_EQ(channel.GetPosition(), 0u);
            EXPECT_EQ(channel.GetWindow().data(), text.data());
            EXPECT_EQ(channel.GetWindow().size(), text.size());
        }
    }
}

struct Case {
    std::string text;
    unsigned int takes = None;  // the types that must take it
    std::string name = "value";
};

void ExpectFastPathAgrees(const Case& c) {
    SCOPED_TRACE("document " + Visible(c.text) + ", member \"" + c.name + "\"");
    ExpectFastPathAgrees<bool>(c.text, c.name, (c.takes & Bool) != 0);
    ExpectFastPathAgrees<unsigned int>(c.text, c.name, (c.takes & UInt32) != 0);
    ExpectFastPathAgrees<std::uint64_t>(c.text, c.name, (c.takes & UInt64) != 0);
    ExpectFastPathAgrees<QX::UniString>(c.text, c.name, (c.takes & Text) != 0);
}

std::string Member(std::string_view value) {
    return "{\"value\":" + std::string(value) + "}";
}

// The documents written out: compact forms, numbers, strings, other members and broken documents.
std::vector<Case> WrittenCases() {
    const std::string printable = " !#$%&'()*+,-./0123456789:;<=>?@AZ[]^_`az{|}~";
    return {
        // The compact forms of each type.
        {Member("true"), Bool},
        {Member("false"), Bool},
        {Member("0"), Number},
        {Member("7"), Number},
        {Member("4294967295"), Number},
        {Member("4294967296"), UInt64},
        {Member("1234567890123456789"), UInt64},
        {Member("9999999999999999999"), UInt64},
        {Member("\"\""), Text},
        {Member("\"text\""), Text},
        {Member("\"7\""), Text},
        {Member("\"true\""), Text},
        {Member("\"}\""), Text},
        {Member("\"{\""), Text},
        {Member("\"" + printable + "\""), Text},
        {Member("\"" + std::string(100, 'x') + "\""), Text},
        {"{\"error-code\":5}", Number, "error-code"},
        {"{\"\":true}", Bool, ""},
        // Numbers in other forms, and out of range.
        {Member("00")},
        {Member("01")},
        {Member("007")},
        {Member("-0")},
        {Member("-1")},
        {Member("-4294967296")},
        {Member("+1")},
        {Member("1.0")},
        {Member("1.")},
        {Member(".5")},
        {Member("0.5")},
        {Member("-0.0")},
        {Member("1e2")},
        {Member("1E2")},
        {Member("1e-2")},
        {Member("0x10")},
        {Member("1 2")},
        {Member("10000000000000000000")},
        {Member("18446744073709551615"), UInt64},
        {Member("18446744073709551616")},
        {Member("99999999999999999999")},
        {Member("123456789012345678901234567890")},
        // Literals in other forms.
        {Member("True")},
        {Member("TRUE")},
        {Member("tru")},
        {Member("truee")},
        {Member("null")},
        // Strings with escapes, beyond ASCII, with control characters, DEL, or not closed.
        {Member(R"("a\"b")")},
        {Member(R"("a\\b")")},
        {Member(R"("a\/b")")},
        {Member(R"("\b\f\n\r\t")")},
        {Member(R"("\u0041")")},
        {Member(R"("\u00e9")")},
        {Member(R"("\ud83d\ude00")")},
        {Member(R"("\ud83d")")},
        {Member(R"("\x")")},
        {Member("\"\xC3\xA9\"")},
        {Member("\"\xE2\x82\xAC\"")},
        {Member("\"\xF0\x9F\x98\x80\"")},
        {Member("\"\xC3\"")},
        {Member("\"\xED\xA0\x80\"")},
        {Member("\"a\x01z\"")},
        {Member("\"\x1F\"")},
        {Member("\"a\tb\"")},
        {Member("\"a\nb\"")},
        {Member("\"a\x7F\"")},
        {Member(std::string("\"a\0b\"", 5))},
        {Member("\"a\"b\"")},
        {Member("\"abc")},
        {Member("abc\"")},
        {Member("\"")},
        {Member("'a'")},
        // Other members, more members, the same member twice.
        {"{\"other\":true}"},
        {"{\"valu\":true}"},
        {"{\"valuee\":true}"},
        {"{\"Value\":true}"},
        {"{\"val\\u0075e\":true}"},
        {"{\"value\":true,\"other\":false}"},
        {"{\"other\":false,\"value\":true}"},
        {"{\"value\":7,\"b\":7}"},
        {"{\"value\":\"a\",\"b\":\"c\"}"},
        {"{\"value\":true,\"value\":true}"},
        {"{\"value\":7,\"value\":7}"},
        {"{\"value\":\"a\",\"value\":\"a\"}"},
        {"{\"value\":true}", None, "valu"},
        {"{\"value\":true}", None, "values"},
        {"{\"value\":true}", None, "other"},
        // A name whose bytes JSON escapes: its raw bytes could match a broken document.
        {"{\"a\"\":true}", None, "a\""},
        {"{\"a\\\":7}", None, "a\\"},
        {"{\"a\\\"\":7}", None, "a\""},
        // Bytes after the document, braces missing, no value, not an object.
        {Member("true") + "x"},
        {Member("true") + "}"},
        {Member("true") + "{}"},
        {Member("true") + "[]"},
        {Member("7") + Member("7")},
        {Member("\"a\"") + Member("\"a\"")},
        {Member("true") + std::string(1, '\0')},
        {"\"value\":true}"},
        {"{\"value\":true"},
        {"\"value\":true"},
        {"{\"value\":\"a\""},
        {""},
        {"{"},
        {"}"},
        {"{}"},
        {"{\"value\"}"},
        {Member("")},
        {"{\"value\"true}"},
        {"{\"value\";true}"},
        {"{value:true}"},
        {"{'value':true}"},
        {"[{\"value\":true}]"},
        {"[true]"},
        {"true"},
        // Values nested in the member.
        {Member("{\"value\":true}")},
        {Member("{}")},
        {Member("[]")},
        {Member("[true]")},
        {Member("[7]")},
        {Member("[\"a\"]")},
        {Member("{\"value\":\"a\"}")},
    };
}

// Each white-space character at each position of a few compact documents.
std::vector<Case> WhiteSpaceCases() {
    std::vector<Case> cases;
    for (const std::string& base : {Member("true"), Member("7"), Member("\"ab\"")}) {
        for (const char space : {' ', '\t', '\n', '\r'}) {
            for (std::size_t i = 0; i <= base.size(); ++i) {
                cases.push_back({base.substr(0, i) + space + base.substr(i)});
            }
        }
    }
    return cases;
}

// Strings of many lengths, plain and with a byte that needs the parser at each position, so that every
// place in which the string scan looks at a byte is met.
std::vector<Case> StringScanCases() {
    std::vector<Case> cases;
    const std::string_view specials[] = {"\"", "\\", "\x01", "\x1F", "\x7F", "\x80", "\xC3\xA9", "\xFF"};
    for (const std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24}) {
        std::string plain;
        for (std::size_t i = 0; i < length; ++i) {
            plain += static_cast<char>('a' + i % 26);
        }
        cases.push_back({Member("\"" + plain + "\""), Text});
        for (const std::string_view special : specials) {
            for (std::size_t i = 0; i < length; ++i) {
                cases.push_back(
                    {Member("\"" + plain.substr(0, i) + std::string(special) + plain.substr(i + 1) + "\"")});
            }
        }
    }
    return cases;
}

TEST(SingleMemberDocument, TakesOnlyWhatTheParserReadsTheSameAndLeavesTheRestUntouched) {
    for (const auto& cases : {WrittenCases(), WhiteSpaceCases(), StringScanCases()}) {
        for (const Case& c : cases) {
            ExpectFastPathAgrees(c);
        }
    }
}

// The JSON decoders of the value messages, with the document each takes and the value it holds.
struct ValueDocument {
    const char* name;
    std::string text;
    std::function<std::unique_ptr<Messages::Message>()> makeTarget;
    std::function<bool(const Messages::Message&)> holdsValue;
    std::function<bool(QX::IBinaryChannel&)> tryRead;
    const char* decodeFailure;
};

template <class M, class T>
ValueDocument MakeValueDocument(const char* name, std::string text, T value, const char* decodeFailure) {
    return {name,
            std::move(text),
            [] { return std::make_unique<M>(); },
            [value](const Messages::Message& message) {
                return static_cast<const M&>(message).GetValue() == value;
            },
            [](QX::IBinaryChannel& channel) {
                T out{};
                return JSON::JDOMParser::TryReadSingleMember(channel, "value", out);
            },
            decodeFailure};
}

std::vector<ValueDocument> ValueDocuments() {
    return {
        MakeValueDocument<Messages::BooleanMessage>("boolean", Member("true"), true,
                                                    "Failed to decode boolean message."),
        MakeValueDocument<Messages::UnsignedInteger32Message>(
            "unsigned int", Member("4294967295"), 4294967295u,
            "Failed to decode unsigned integer 32 message."),
        MakeValueDocument<Messages::UnsignedInteger64Message>(
            "uint64", Member("1234567890123456789"), std::uint64_t(1234567890123456789u),
            "Failed to decode unsigned integer 64 message."),
        MakeValueDocument<Messages::StringMessage>("string", Member("\"text\""), QX::UniString("text"),
                                                   "Failed to decode string message."),
    };
}

const Messages::MessageCodec& JsonCodec() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return *codec;
}

// The limits each test sets are undone after it.
class SingleMemberDocumentLimits : public ::testing::Test {
protected:
    void TearDown() override { QX::SetLimits(saved_); }

private:
    QX::Limits saved_ = QX::GetLimits();
};

TEST_F(SingleMemberDocumentLimits, TakesADocumentAtTheSizeLimitAndLeavesOneAboveItToTheParser) {
    for (const ValueDocument& row : ValueDocuments()) {
        SCOPED_TRACE(row.name);
        QX::Limits limits = QX::GetLimits();
        limits.maxJsonDocumentSize = row.text.size();
        QX::SetLimits(limits);
        {
            QX::MemoryIBinaryChannel atLimit(row.text);
            EXPECT_TRUE(row.tryRead(atLimit));
        }
        limits.maxJsonDocumentSize = row.text.size() - 1;
        QX::SetLimits(limits);
        QX::MemoryIBinaryChannel aboveLimit(row.text);
        EXPECT_FALSE(row.tryRead(aboveLimit));
        EXPECT_EQ(aboveLimit.GetPosition(), 0u);

        const auto target = row.makeTarget();
        const TestSupport::Failure failure =
            TestSupport::Catch([&] { JsonCodec().Decode(aboveLimit, *target); });
        EXPECT_EQ(failure.name, "MessageCodecException");
        EXPECT_EQ(failure.message, row.decodeFailure);
        EXPECT_EQ(failure.code, -7003);
        EXPECT_EQ(failure.cause, "Failed to parse JSON: the document is larger than " +
                                     std::to_string(row.text.size() - 1) + " bytes.");
        EXPECT_FALSE(row.holdsValue(*target)) << "a refused document changed the message";
    }
}

TEST_F(SingleMemberDocumentLimits, LeavesEveryDocumentToTheParserWhenNoNestingIsAllowed) {
    QX::Limits limits = QX::GetLimits();
    limits.maxJsonNestingDepth = 0;
    QX::SetLimits(limits);
    for (const ValueDocument& row : ValueDocuments()) {
        SCOPED_TRACE(row.name);
        QX::MemoryIBinaryChannel input(row.text);
        EXPECT_FALSE(row.tryRead(input));
        const auto target = row.makeTarget();
        const TestSupport::Failure failure = TestSupport::Catch([&] { JsonCodec().Decode(input, *target); });
        EXPECT_EQ(failure.message, row.decodeFailure);
        EXPECT_FALSE(row.holdsValue(*target));
    }
}

TEST(SingleMemberDocument, TakesOnlyWhatTheChannelPromisesWholeAndTheDecodersReadTheRestAsBefore) {
    using TestSupport::ShortReadChannel;
    // The document is the rest of a channel read part way: promised whole.
    for (const ValueDocument& row : ValueDocuments()) {
        SCOPED_TRACE(row.name);
        const std::string bytes = "xy" + row.text;
        QX::MemoryIBinaryChannel input(bytes);
        input.ConsumeWindow(2);
        EXPECT_TRUE(row.tryRead(input));
        EXPECT_EQ(input.GetPosition(), bytes.size());
    }
    // Channels that cannot tell what is still to come, whether their window holds the whole document, a
    // part of it or nothing.
    const std::vector<unsigned int> blockPatterns[] = {{1}, {3}, {7}, {1024}};
    for (const ValueDocument& row : ValueDocuments()) {
        for (const std::vector<unsigned int>& blocks : blockPatterns) {
            for (const bool windowed : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + (windowed ? ", windowed" : "") + ", blocks of " +
                             std::to_string(blocks[0]));
                ShortReadChannel input(row.text, blocks, windowed);
                char none;
                (void)input.Read(&none, 0, 0);  // a windowed channel shows its first block
                const std::string_view window = input.GetWindow();
                if (windowed && blocks[0] >= row.text.size()) {
                    ASSERT_EQ(window, row.text) << "the window holds the whole document";
                }
                EXPECT_FALSE(row.tryRead(input));
                EXPECT_EQ(input.GetWindow(), window);

                const auto target = row.makeTarget();
                ShortReadChannel decoded(row.text, blocks, windowed);
                JsonCodec().Decode(decoded, *target);
                EXPECT_TRUE(row.holdsValue(*target));
            }
        }
    }
}

}  // namespace
