/*
 * Turns a failure to read a JSON form into a more precise message. Explain walks the failure's
 * cause chain. A JSON parse failure leads to SyntaxChecker, a single pass that finds the first
 * refused byte, which PositionOf turns into a line, a character column and a byte offset. A
 * NullReferenceException leads to DescribeWrongKind, which writes a sample message of the entry's
 * class, parses both forms and reports the first place where the kinds of values differ.
 * ThrowReadFailure then throws a MessageCodecException with the explanation appended and the
 * original failure as its cause.
 */
#include "JsonFormErrors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Pairs.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/QX/Limits.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"

namespace VarnholdMsg {
namespace {

// The checker of the JSON grammar behind LocateSyntaxError: one pass over the text with a stack of the open
// containers, each object with the names of its members so far. Answers the offset of the first byte that
// cannot belong to an accepted document.
class SyntaxChecker final {
public:
    // Holds a view of the text, so the text must outlive the checker.
    explicit SyntaxChecker(std::string_view text) : text_(text) {}

    // Answers nullopt only when the whole text is exactly one complete value with optional blanks
    // around it. Otherwise it answers the offset of the first refused byte: text_.size() for input
    // that ends too early, and 0 for an empty or all-blank text.
    std::optional<std::size_t> Check() {
        // Opening a container while maxDepth containers are already open is refused at its
        // bracket.
        const unsigned int maxDepth = QX::GetLimits().maxJsonNestingDepth;
        // The *OrEnd states accept everything their plain state does plus a closing bracket, which
        // is how "[]" and "{}" pass while "[1,]" is refused at the ']'.
        enum class Expect { Value, ValueOrEnd, Name, NameOrEnd, Colon, CommaOrEnd };
        Expect expect = Expect::Value;
        for (;;) {
            SkipBlanks();
            if (at_ == text_.size()) {
                // At the end of the text only a finished top-level value is accepted; an unclosed
                // "[1" or a dangling "{"a":" answers the text's length.
                if (expect == Expect::CommaOrEnd && frames_.empty()) {
                    return std::nullopt;
                }
                return at_;
            }
            const char c = text_[at_];
            switch (expect) {
                case Expect::ValueOrEnd:
                    if (c == ']') {
                        ++at_;
                        // Popping is guarded by the state: ValueOrEnd and NameOrEnd are entered
                        // only right after a push.
                        frames_.pop_back();
                        expect = Expect::CommaOrEnd;
                        break;
                    }
                    [[fallthrough]];
                case Expect::Value:
                    if (c == '{' || c == '[') {
                        if (frames_.size() >= maxDepth) {
                            return at_;
                        }
                        // Each new frame starts with no names; the following state decides between
                        // an object's name and an array's first value.
                        frames_.push_back(Frame{c == '{', {}});
                        ++at_;
                        expect = c == '{' ? Expect::NameOrEnd : Expect::ValueOrEnd;
                    } else if (!ScanScalar()) {
                        return at_;
                    } else {
                        expect = Expect::CommaOrEnd;
                    }
                    break;
                case Expect::NameOrEnd:
                    if (c == '}') {
                        ++at_;
                        frames_.pop_back();
                        expect = Expect::CommaOrEnd;
                        break;
                    }
                    [[fallthrough]];
                case Expect::Name: {
                    const std::size_t start = at_;
                    std::string name;
                    if (c != '"' || !ScanString(&name)) {
                        return at_;
                    }
                    // Names are compared as raw text, and a repeated name is refused at its
                    // opening quote; {"a":1,"a":2} gives offset 7.
                    if (!frames_.back().names.insert(std::move(name)).second) {
                        return start;  // a duplicate member name
                    }
                    expect = Expect::Colon;
                    break;
                }
                case Expect::Colon:
                    if (c != ':') {
                        return at_;
                    }
                    ++at_;
                    expect = Expect::Value;
                    break;
                case Expect::CommaOrEnd:
                    // With no container open the value is complete, so anything but blanks after
                    // it is refused; "{} x" gives offset 3.
                    if (frames_.empty()) {
                        return at_;  // text after the document
                    }
                    if (c == ',') {
                        ++at_;
                        // After a comma an object needs a name, not a closing brace, so {"a":1,}
                        // is refused at the '}'.
                        expect = frames_.back().object ? Expect::Name : Expect::Value;
                    } else if (c == (frames_.back().object ? '}' : ']')) {
                        ++at_;
                        frames_.pop_back();
                    } else {
                        return at_;
                    }
                    break;
            }
        }
    }

private:
    // `names` is filled only for objects; array frames leave it empty.
    struct Frame {
        bool object;
        std::set<std::string> names;
    };

    // Only the four JSON blank characters are skipped; any other byte is left for the state
    // machine to refuse.
    void SkipBlanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // A string, number or literal at at_; on failure at_ is the offending byte.
    bool ScanScalar() {
        const char c = text_[at_];
        if (c == '"') {
            return ScanString(nullptr);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return ScanNumber();
        }
        // The first byte selects the literal, and the scan stops at the first byte that differs,
        // so "trUe" fails at the 'U' and "tru" at the end of the text.
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (literal.front() == c) {
                for (const char expected : literal) {
                    if (at_ == text_.size() || text_[at_] != expected) {
                        return false;
                    }
                    ++at_;
                }
                return EndsToken();
            }
        }
        return false;
    }

    // A scalar must be followed by a blank, a separator or the end, as "truex" and "12a" are refused.
    bool EndsToken() const {
        // Only checks that a token boundary follows; whether that byte may stand here, such as a
        // ':' after a value, is left to Check.
        if (at_ == text_.size()) {
            return true;
        }
        const char c = text_[at_];
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}' ||
               c == ':';
    }

    bool Digit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }

    // Follows the JSON number grammar: a leading 0 cannot be followed by digits, so "01" fails at
    // the '1' through EndsToken, and a '.' or an exponent needs at least one digit after it.
    bool ScanNumber() {
        const std::size_t start = at_;
        const bool negative = text_[at_] == '-';
        if (negative) {
            ++at_;
        }
        if (!Digit()) {
            return false;
        }
        if (text_[at_] == '0') {
            ++at_;
        } else {
            while (Digit()) {
                ++at_;
            }
        }
        bool integer = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            integer = false;
            ++at_;
            if (!Digit()) {
                return false;
            }
            while (Digit()) {
                ++at_;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            integer = false;
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!Digit()) {
                return false;
            }
            while (Digit()) {
                ++at_;
            }
        }
        if (!EndsToken()) {
            return false;
        }
        // Integers beyond 64 bits and numbers beyond a double's range are refused; the number is the place.
        const std::string token(text_.substr(start, at_ - start));
        // errno is cleared first because the conversions only set it on failure. Negative integers
        // use strtoll, so -9223372036854775809 is refused; non-negative ones use strtoull, so
        // 18446744073709551615 passes but 18446744073709551616 is refused. A double that overflows
        // to infinity is marked ERANGE here.
        errno = 0;
        if (integer) {
            if (negative) {
                std::strtoll(token.c_str(), nullptr, 10);
            } else {
                std::strtoull(token.c_str(), nullptr, 10);
            }
        } else if (std::isinf(std::strtod(token.c_str(), nullptr))) {
            errno = ERANGE;
        }
        if (errno == ERANGE) {
            // An out-of-range number is reported at its first byte, not where the scan stopped.
            at_ = start;
            return false;
        }
        return true;
    }

    // Answers the value of the hex digit at `offset`, or -1 for a non-hex byte or an offset past
    // the end.
    int HexDigit(std::size_t offset) const {
        if (offset >= text_.size()) {
            return -1;
        }
        const char c = text_[offset];
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    }

    // The four hex digits of a \u escape whose backslash is at at_, or -1 (at_ then at the bad digit).
    long ReadUnicodeEscape() {
        long code = 0;
        for (std::size_t i = at_ + 2; i < at_ + 6; ++i) {
            const int digit = HexDigit(i);
            if (digit < 0) {
                at_ = std::min(i, text_.size());
                return -1;
            }
            code = code * 16 + digit;
        }
        return code;
    }

    // The length of the valid UTF-8 sequence at at_, or 0.
    std::size_t Utf8Length() const {
        // Bytes past the end read as 0, which lies outside every allowed range, so a sequence cut
        // off by the end of the text fails.
        const auto byte = [&](std::size_t i) {
            return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0u;
        };
        const unsigned int lead = byte(at_);
        std::size_t length = 0;
        unsigned int low = 0x80, high = 0xBF;  // the range of the second byte
        // The lead byte fixes the length and narrows the second byte's range. This refuses
        // overlong forms (C0, C1, and E0 or F0 with a low second byte), encoded surrogates and
        // code points above U+10FFFF (F4 with a high second byte, F5 and up). For example, C3 A9
        // gives 2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return 0;
        }
        if (byte(at_ + 1) < low || byte(at_ + 1) > high) {
            return 0;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if (byte(at_ + i) < 0x80 || byte(at_ + i) > 0xBF) {
                return 0;
            }
        }
        return length;
    }

    // A string whose opening quote is at at_; its text (escapes left as they are, which suffices to tell
    // names apart in a document that the library parses) goes to `name` when given.
    bool ScanString(std::string* name) {
        // at_ moves past the opening quote, and `start` marks the first byte of the string's text.
        const std::size_t start = ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                if (name != nullptr) {
                    *name = std::string(text_.substr(start, at_ - start));
                }
                ++at_;
                return true;
            }
            // A raw control byte below 0x20 is refused where it stands; it must be escaped.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                // A backslash as the last byte leaves at_ at the end of the text.
                if (at_ + 1 >= text_.size()) {
                    at_ = text_.size();
                    return false;
                }
                const char escape = text_[at_ + 1];
                if (escape == 'u') {
                    const std::size_t escapeStart = at_;
                    const long code = ReadUnicodeEscape();
                    if (code < 0) {
                        return false;
                    }
                    // A low surrogate with no high one before it is refused.
                    if (code >= 0xDC00 && code <= 0xDFFF) {
                        return false;  // a low surrogate alone; at_ is its backslash
                    }
                    at_ += 6;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        // A high surrogate needs a low one right after it.
                        if (text_.substr(at_, 2) != "\\u") {
                            at_ = escapeStart;
                            return false;
                        }
                        const long low = ReadUnicodeEscape();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            at_ = escapeStart;
                            return false;
                        }
                        at_ += 6;
                    }
                    continue;
                }
                // Any other escape letter is refused with at_ on that letter, such as the 'x' of
                // "\x".
                if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                    ++at_;
                    return false;
                }
                at_ += 2;
                continue;
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            // Bytes from 0x80 up must start a well-formed UTF-8 sequence; a stray continuation
            // byte or an invalid lead fails at that byte.
            const std::size_t length = Utf8Length();
            if (length == 0) {
                return false;
            }
            at_ += length;
        }
        // Reaching the end of the text without a closing quote fails with at_ at the end.
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<Frame> frames_;
};

// Answers the kind with its article, to fit into "expected <kind> at ..., found <kind>".
const char* KindName(JSON::Value::Type type) {
    switch (type) {
        case JSON::Value::NullType:
            return "null";
        case JSON::Value::BoolType:
            return "a boolean";
        case JSON::Value::ObjectType:
            return "an object";
        case JSON::Value::ArrayType:
            return "an array";
        case JSON::Value::StringType:
            return "a string";
        case JSON::Value::NumberType:
            return "a number";
    }
    return "a value";
}

using ValueRef = QX::Ref<JSON::Value, QX::Counter>;

// Enumerates every member but keeps only the first one named `name`; answers an empty reference
// when there is none.
ValueRef FindMember(const JSON::ObjectValue& object, std::string_view name) {
    ValueRef found;
    object.EnumerateMembers([&](std::string_view memberName, const ValueRef& value) {
        if (!found && memberName == name) {
            found = value;
        }
    });
    return found;
}

// The first place below `path` where `value` differs in kind from `expected`, a form that the library wrote.
std::string CompareKinds(const ValueRef& value, const ValueRef& expected, const std::string& path) {
    // Paths join member names with dots and indices with brackets, such as "items[2].name"; the
    // empty path is shown as "the top level".
    const std::string where = path.empty() ? "the top level" : path;
    // For a sample {"value":true} and a text {"value":"yes"}, the answer is "expected a boolean at
    // value, found a string".
    if (value->GetType() != expected->GetType()) {
        // A null in the sample carries no known kind, so any kind is accepted at that place.
        if (expected->GetType() == JSON::Value::NullType) {
            return "";
        }
        return std::string("expected ") + KindName(expected->GetType()) + " at " + where + ", found " +
               KindName(value->GetType());
    }
    // The types are equal here, so `actual` is an object too. Only members present in both are
    // compared, in the sample's order; missing or extra members are not reported.
    if (const auto object = JSON::ObjectValue::Cast(expected)) {
        const auto actual = JSON::ObjectValue::Cast(value);
        std::string found;
        object->EnumerateMembers([&](std::string_view name, const ValueRef& expectedMember) {
            if (found.empty()) {
                if (const ValueRef member = FindMember(*actual, name)) {
                    found = CompareKinds(member, expectedMember,
                                         path + (path.empty() ? "" : ".") + std::string(name));
                }
            }
        });
        return found;
    }
    // Each element of the text's array is compared with the sample's first element; an empty
    // sample array checks nothing.
    if (const auto array = JSON::ArrayValue::Cast(expected); array && array->GetSize() != 0) {
        const auto actual = JSON::ArrayValue::Cast(value);
        for (unsigned int i = 0; i < actual->GetSize(); ++i) {
            std::string found =
                CompareKinds(actual->Get(i), array->Get(0), path + "[" + std::to_string(i) + "]");
            if (!found.empty()) {
                return found;
            }
        }
    }
    return "";
}

// The most that Sample tries: a count of 1 followed by up to this many zero bytes.
constexpr std::size_t MaxSampleZeros = 64;

// A message of `entry`'s class with one element in each of its lists where that can be made, so that its
// JSON form shows the kind of the elements as well: a multipart with one part, or the message that the
// binary payload "count 1, then zeros" decodes to (zeros make empty texts, false flags and zero numbers,
// which every binary decoder accepts); otherwise an empty message.
std::unique_ptr<Messages::Message> Sample(const Catalogue::Entry& entry) {
    std::unique_ptr<Messages::Message> message = entry.Create();
    // A multipart gets one part with the content type "-", so the sample's form shows what a part
    // looks like.
    if (auto* multipart = dynamic_cast<Messages::MultipartMessage*>(message.get())) {
        Messages::MultipartMessage::Parts parts;
        parts.Append(QX::MakeRef<Messages::MultipartPart, QX::Counter>(QX::UniString("-")));
        multipart->SetParts(parts);
        return message;
    }
    // A class without a binary format keeps the empty message.
    const Catalogue::Entry* binary = Pairs::Find(entry, Messages::BinaryMessageFormat::GetInstance());
    if (binary == nullptr) {
        return message;
    }
    const auto codec = Messages::MessageCodecFactory::CreateCodec(*binary->format);
    std::string payload("\0\0\0\1", 4);
    // Up to 65 payloads are tried, 4 to 68 bytes long: the count of 1, then 0 to 64 zero bytes
    // added one at a time by the loop's increment. The first one that decodes and consumes every
    // byte is taken.
    for (std::size_t zeros = 0; zeros <= MaxSampleZeros; ++zeros, payload.push_back('\0')) {
        std::unique_ptr<Messages::Message> candidate = entry.Create();
        try {
            QX::MemoryIBinaryChannel input(payload);
            codec->Decode(input, *candidate);
            // A decode that stops short leaves bytes unread, so the next, longer payload is tried.
            if (input.GetPosition() == payload.size()) {
                return candidate;
            }
        } catch (const QXException&) {
            // Not this length; try the next.
        }
    }
    return message;
}

}  // namespace

std::optional<JsonFormErrors::Position> JsonFormErrors::LocateSyntaxError(std::string_view text) {
    // The checker may accept a text that the library's parser refused; the answer is then nullopt
    // and no place is claimed.
    const std::optional<std::size_t> offset = SyntaxChecker(text).Check();
    if (!offset) {
        return std::nullopt;
    }
    return PositionOf(text, *offset);
}

JsonFormErrors::Position JsonFormErrors::PositionOf(std::string_view text, std::size_t offset) {
    Position position;
    position.offset = offset;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++position.column;  // a character starts here, not a continuation byte
        }
    }
    return position;
}

std::string JsonFormErrors::DescribeWrongKind(const Catalogue::Entry& entry, std::string_view text) {
    // A form that is not JSON has no kinds to compare.
    if (!entry.jsonFormIsJson) {
        return "";
    }
    try {
        QX::MemoryOBinaryChannel form;
        // The sample's form is what the library writes for this class; both it and the text are
        // parsed so their trees can be compared.
        entry.writeJsonForm(*Sample(entry), form);
        const ValueRef expected = JSON::JDOMParser().Parse(form.GetBytes());
        const ValueRef document = JSON::JDOMParser().Parse(text);
        return CompareKinds(document, expected, "");
    } catch (const QXException&) {
        return "";  // no form to compare with, or a text that does not parse: nothing to add
    }
}

std::string JsonFormErrors::Explain(const Catalogue::Entry& entry, std::string_view text,
                                    const QXException& failure) {
    // Walks the failure and then each cause in turn, and answers for the first link that is either
    // a parse failure or a NullReferenceException; any other chain gets no explanation.
    for (const QXException* link = &failure; link != nullptr; link = link->GetCause()) {
        const std::string_view message = link->GetMessage().ToStringView();
        // A document refused for its size is not treated as a syntax error and gets no position.
        if (message.starts_with("Failed to parse JSON: ") &&
            !message.starts_with("Failed to parse JSON: the document is larger than")) {
            const std::optional<Position> position = LocateSyntaxError(text);
            if (!position) {
                return "";
            }
            return " at line " + std::to_string(position->line) + ", column " +
                   std::to_string(position->column) + " (byte offset " + std::to_string(position->offset) +
                   ")";
        }
        // A NullReferenceException in the chain is taken as a value of the wrong kind, which
        // DescribeWrongKind looks for.
        if (std::string_view(link->GetName()) == "NullReferenceException") {
            const std::string wrongKind = DescribeWrongKind(entry, text);
            return wrongKind.empty() ? "" : ": " + wrongKind;
        }
    }
    return "";
}

void JsonFormErrors::ThrowReadFailure(const std::string& what, const std::string& explanation,
                                      const QXException& failure, const char* sourceTag,
                                      QX::SourceLocation location) {
    throw Messages::MessageCodecException(
        QX::UniString::Printf("Failed to read %s%s.", what.c_str(), explanation.c_str()), sourceTag,
        location.line(), failure);
}

}  // namespace VarnholdMsg
