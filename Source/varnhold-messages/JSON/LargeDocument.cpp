// The path for large documents: a checking pass that counts, and a building pass into one exact block.
// The building pass reads only text that the checking pass accepted, so it checks nothing again; it still
// never reads past the end of the text.
#include "varnhold-messages/JSON/Detail/LargeDocument.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include "varnhold-messages/JSON/Detail/TextScan.h"

namespace JSON::Detail {

std::uint64_t LargeDocumentState::Counts::Open() {
    if (size_ == chunks_.size() * ChunkSize) {
        chunks_.push_back(std::make_unique<unsigned char[]>(ChunkSize));
    }
    return size_++;
}

void LargeDocumentState::Counts::Close(std::uint64_t place, std::uint32_t count) {
    unsigned char& byte = chunks_[place / ChunkSize][place % ChunkSize];
    if (count < Larger) {
        byte = static_cast<unsigned char>(count);
    } else {
        byte = Larger;
        larger_.emplace_back(place, count);
    }
}

void LargeDocumentState::Counts::StartReading() {
    // The larger counts were kept as their containers closed; they are read as they opened.
    std::sort(larger_.begin(), larger_.end());
    read_ = 0;
    largerRead_ = 0;
}

std::uint32_t LargeDocumentState::Counts::Next() noexcept {
    const unsigned char byte = chunks_[read_ / ChunkSize][read_ % ChunkSize];
    ++read_;
    return byte != Larger ? byte : larger_[largerRead_++].second;
}

void LargeDocumentState::Counts::Clear() noexcept {
    size_ = 0;
    larger_.clear();
}

namespace {

const char* SkipSpace(const char* p, const char* end) noexcept {
    while (p != end && IsSpace(*p)) {
        ++p;
    }
    return p;
}

// The value of four hexadecimal digits at p, or -1.
int Hex4(const char* p) noexcept {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool IsHighSurrogate(int unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(int unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::size_t UTF8Length(std::uint32_t codePoint) noexcept {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// A double beyond this decimal exponent (the value is 0.d... times 10 to it) is infinite; one below it is
// finite. At it, only the conversion tells.
constexpr std::int64_t OverflowExponent = 309;
// Exponents are read up to this magnitude; larger ones change nothing.
constexpr std::int64_t ExponentLimit = 1000000000;

// The first pass: checks the whole document as the full parser does, and counts the items or members of
// every container and the bytes of the tree.
class Checker final {
public:
    Checker(const char* text, std::size_t size, unsigned int maxDepth, LargeDocumentState& state) noexcept
        : begin_(text), end_(text + size), maxDepth_(maxDepth), state_(state) {}

    // Whether the document is accepted, as far as a pass over its text can tell (duplicate member names are
    // found when building).
    bool Run() {
        state_.counts.Clear();
        state_.levels.clear();
        if (!simdjson::validate_utf8(begin_, static_cast<std::size_t>(end_ - begin_))) {
            return false;
        }
        std::vector<LargeDocumentState::Level>& levels = state_.levels;
        const char* p = SkipSpace(begin_, end_);
        for (;;) {
            // A value starts at p.
            if (p == end_) {
                return false;
            }
            const char c = *p;
            if (c == '{' || c == '[') {
                if (levels.size() == maxDepth_) {
                    return false;
                }
                const bool object = c == '{';
                p = SkipSpace(p + 1, end_);
                if (p != end_ && *p == (object ? '}' : ']')) {
                    ++p;
                } else {
                    levels.push_back(LargeDocumentState::Level{state_.counts.Open(), 0, object});
                    if (object && (p = Name(p)) == nullptr) {
                        return false;
                    }
                    continue;
                }
            } else if (c == '"') {
                if ((p = String(p)) == nullptr) {
                    return false;
                }
            } else if (c == '-' || IsDigit(c)) {
                if ((p = Number(p)) == nullptr) {
                    return false;
                }
            } else if ((p = Literal(p)) == nullptr) {
                return false;
            }
            // A value is complete: it counts in its container, and closes the containers it completes, up to
            // the next item or member.
            for (;;) {
                p = SkipSpace(p, end_);
                if (levels.empty()) {
                    return p == end_;
                }
                LargeDocumentState::Level& level = levels.back();
                ++level.count;
                if (p == end_) {
                    return false;
                }
                const char next = *p++;
                if (next == ',') {
                    p = SkipSpace(p, end_);
                    if (level.object && (p = Name(p)) == nullptr) {
                        return false;
                    }
                    break;
                }
                if (next != (level.object ? '}' : ']')) {
                    return false;
                }
                state_.counts.Close(level.place, level.count);
                nodeBytes_ += level.object ? TreeAccess::MembersBytes(level.count)
                                           : TreeAccess::ItemsBytes(level.count);
                levels.pop_back();
            }
        }
    }

    // The block the tree takes: its nodes, and its text.
    std::size_t GetNodeBytes() const noexcept { return nodeBytes_; }
    std::size_t GetTextBytes() const noexcept { return textBytes_; }

private:
    // A string at p; answers the position after it, or null.
    const char* String(const char* p) {
        ++p;
        std::size_t decoded = 0;
        for (;;) {
            const std::size_t plain = FindSpecialByte<false>(p, static_cast<std::size_t>(end_ - p));
            decoded += plain;
            p += plain;
            if (p == end_) {
                return nullptr;
            }
            if (*p == '"') {
                textBytes_ += decoded;
                return p + 1;
            }
            if (*p != '\\' || end_ - p < 2) {
                return nullptr;  // a control character, or an escape cut short
            }
            switch (p[1]) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    ++decoded;
                    p += 2;
                    break;
                case 'u': {
                    const int unit = end_ - p >= 6 ? Hex4(p + 2) : -1;
                    if (unit < 0 || IsLowSurrogate(unit)) {
                        return nullptr;
                    }
                    p += 6;
                    if (IsHighSurrogate(unit)) {
                        if (end_ - p < 6 || p[0] != '\\' || p[1] != 'u' || !IsLowSurrogate(Hex4(p + 2))) {
                            return nullptr;
                        }
                        p += 6;
                        decoded += 4;
                    } else {
                        decoded += UTF8Length(static_cast<std::uint32_t>(unit));
                    }
                    break;
                }
                default:
                    return nullptr;
            }
        }
    }

    // A member name and its colon.
    const char* Name(const char* p) {
        if (p == end_ || *p != '"' || (p = String(p)) == nullptr) {
            return nullptr;
        }
        p = SkipSpace(p, end_);
        if (p == end_ || *p != ':') {
            return nullptr;
        }
        return SkipSpace(p + 1, end_);
    }

    const char* Digits(const char* p) const noexcept {
        while (p != end_ && IsDigit(*p)) {
            ++p;
        }
        return p;
    }

    // A number: the grammar, and a value that the tree can hold (an integer of 64 bits, a finite double).
    const char* Number(const char* p) {
        const char* start = p;
        const bool negative = *p == '-';
        if (negative) {
            ++p;
        }
        const char* digits = p;
        if (p == end_ || !IsDigit(*p)) {
            return nullptr;
        }
        p = *p == '0' ? p + 1 : Digits(p);
        const char* integerEnd = p;
        const char* fraction = p;
        const char* fractionEnd = p;
        bool integer = true;
        if (p != end_ && *p == '.') {
            fraction = ++p;
            p = Digits(p);
            if (p == fraction) {
                return nullptr;
            }
            fractionEnd = p;
            integer = false;
        }
        std::int64_t exponent = 0;
        if (p != end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            bool negativeExponent = false;
            if (p != end_ && (*p == '+' || *p == '-')) {
                negativeExponent = *p == '-';
                ++p;
            }
            if (p == end_ || !IsDigit(*p)) {
                return nullptr;
            }
            for (; p != end_ && IsDigit(*p); ++p) {
                exponent = std::min(exponent * 10 + (*p - '0'), ExponentLimit);
            }
            if (negativeExponent) {
                exponent = -exponent;
            }
            integer = false;
        }
        if (p != end_ && !IsDelimiter(*p)) {
            return nullptr;
        }
        if (integer) {
            // Up to 2^64 - 1, or down to -2^63.
            std::uint64_t magnitude = 0;
            for (const char* d = digits; d != integerEnd; ++d) {
                const auto digit = static_cast<std::uint64_t>(*d - '0');
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    return nullptr;
                }
                magnitude = magnitude * 10 + digit;
            }
            if (negative && magnitude > std::uint64_t(1) << 63) {
                return nullptr;
            }
            return p;
        }
        // The decimal exponent of the first significant digit; a zero is always finite.
        std::int64_t scale = 0;
        if (*digits != '0') {
            scale = integerEnd - digits;
        } else {
            const char* first = fraction;
            while (first != fractionEnd && *first == '0') {
                ++first;
            }
            if (first == fractionEnd) {
                return p;
            }
            scale = -(first - fraction);
        }
        scale += exponent;
        if (scale > OverflowExponent) {
            return nullptr;
        }
        if (scale == OverflowExponent) {
            double value = 0;
            if (std::from_chars(start, p, value).ec != std::errc()) {
                return nullptr;
            }
        }
        return p;
    }

    const char* Literal(const char* p) const noexcept {
        const auto rest = static_cast<std::size_t>(end_ - p);
        std::size_t size = 0;
        if (rest >= 4 && std::memcmp(p, "true", 4) == 0) {
            size = 4;
        } else if (rest >= 4 && std::memcmp(p, "null", 4) == 0) {
            size = 4;
        } else if (rest >= 5 && std::memcmp(p, "false", 5) == 0) {
            size = 5;
        } else {
            return nullptr;
        }
        p += size;
        return p == end_ || IsDelimiter(*p) ? p : nullptr;
    }

    const char* begin_;
    const char* end_;
    unsigned int maxDepth_;
    LargeDocumentState& state_;
    std::size_t nodeBytes_ = sizeof(Slot);  // the root
    std::size_t textBytes_ = 0;
};

// The second pass: builds the tree of a document that the first pass accepted.
class Builder final {
public:
    Builder(const char* text, std::size_t size, Document& document, char* textBlock,
            LargeDocumentState& state) noexcept
        : begin_(text), end_(text + size), document_(document), text_(textBlock), state_(state) {}

    Value* Run() {
        std::vector<LargeDocumentState::Frame>& frames = state_.frames;
        frames.clear();
        state_.counts.StartReading();
        Slot* root = Nodes<Slot>(sizeof(Slot));
        Slot* target = root;
        const char* p = SkipSpace(begin_, end_);
        for (;;) {
            // A value starts at p; it goes into `target`.
            const char c = *p;
            if (c == '{' || c == '[') {
                const bool object = c == '{';
                p = SkipSpace(p + 1, end_);
                if (*p == (object ? '}' : ']')) {
                    ++p;
                    MakeContainer(*target, object, 0, nullptr);
                } else {
                    const std::uint32_t size = state_.counts.Next();
                    LargeDocumentState::Frame& frame = frames.emplace_back();
                    frame.size = size;
                    frame.object = object;
                    if (object) {
                        frame.members = Nodes<TreeAccess::Member>(TreeAccess::MembersBytes(size));
                        frame.nextMember = frame.members;
                        MakeContainer(*target, true, size, frame.members);
                        p = Name(p, target);
                    } else {
                        frame.nextItem = Nodes<Slot>(TreeAccess::ItemsBytes(size));
                        MakeContainer(*target, false, size, frame.nextItem);
                        target = frame.nextItem++;
                    }
                    continue;
                }
            } else if (c == '"') {
                const char* text = text_;
                p = String(p);
                TreeAccess::MakeString(*target, text, static_cast<std::uint32_t>(text_ - text));
            } else if (c == '-' || IsDigit(c)) {
                p = Number(p, *target);
            } else {
                p = Literal(p, *target);
            }
            // A value is complete: the containers it completes close, up to the next item or member.
            for (;;) {
                p = SkipSpace(p, end_);
                if (frames.empty()) {
                    return &TreeAccess::NodeIn(*root);
                }
                LargeDocumentState::Frame& frame = frames.back();
                if (*p++ == ',') {
                    p = SkipSpace(p, end_);
                    if (frame.object) {
                        p = Name(p, target);
                    } else {
                        target = frame.nextItem++;
                    }
                    break;
                }
                if (frame.object) {
                    if (const TreeAccess::Member* duplicate =
                            TreeAccess::CompleteMembers(frame.members, frame.size)) {
                        ThrowDuplicateMemberName(*duplicate);
                    }
                }
                frames.pop_back();
            }
        }
    }

private:
    template <class Node>
    Node* Nodes(std::size_t size) {
        void* nodes = document_.AllocateNodes(size);
        if (nodes == nullptr) {
            throw std::bad_alloc();  // the first pass counted wrong
        }
        return static_cast<Node*>(nodes);
    }

    void MakeContainer(Slot& slot, bool object, std::uint32_t size, const void* children) {
        if (object) {
            TreeAccess::MakeObject(slot, size, document_, children);
        } else {
            TreeAccess::MakeArray(slot, size, document_, children);
        }
        TreeAccess::Place(document_, slot);
    }

    // A member name and its colon: the next member of the innermost object, whose value goes into
    // `target`.
    const char* Name(const char* p, Slot*& target) {
        TreeAccess::Member& member = *state_.frames.back().nextMember++;
        member.name = text_;
        p = String(p);
        member.nameSize = static_cast<std::uint32_t>(text_ - member.name);
        target = &member.value;
        p = SkipSpace(p, end_);
        return SkipSpace(p + 1, end_);
    }

    // Copies the string at p into the text block, with its escapes resolved.
    const char* String(const char* p) {
        ++p;
        for (;;) {
            const std::size_t plain = FindSpecialByte<false>(p, static_cast<std::size_t>(end_ - p));
            std::memcpy(text_, p, plain);
            text_ += plain;
            p += plain;
            if (*p == '"') {
                return p + 1;
            }
            const char escaped = p[1];
            p += 2;
            switch (escaped) {
                case 'b':
                    *text_++ = '\b';
                    break;
                case 'f':
                    *text_++ = '\f';
                    break;
                case 'n':
                    *text_++ = '\n';
                    break;
                case 'r':
                    *text_++ = '\r';
                    break;
                case 't':
                    *text_++ = '\t';
                    break;
                case 'u': {
                    auto codePoint = static_cast<std::uint32_t>(Hex4(p));
                    p += 4;
                    if (IsHighSurrogate(static_cast<int>(codePoint))) {
                        const auto low = static_cast<std::uint32_t>(Hex4(p + 2));
                        p += 6;
                        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUTF8(codePoint);
                    break;
                }
                default:  // the quote, the backslash and the slash stand for themselves
                    *text_++ = escaped;
                    break;
            }
        }
    }

    void AppendUTF8(std::uint32_t codePoint) noexcept {
        auto* out = reinterpret_cast<unsigned char*>(text_);
        if (codePoint < 0x80) {
            out[0] = static_cast<unsigned char>(codePoint);
        } else if (codePoint < 0x800) {
            out[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
            out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            out[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
            out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        } else {
            out[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
            out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
            out[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
            out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        }
        text_ += UTF8Length(codePoint);
    }

    // Integers that fit are signed, so that each value has one representation; -0 is the integer 0. A
    // double too small for its type is zero of its sign.
    const char* Number(const char* p, Slot& target) const {
        const char* start = p;
        const bool negative = *p == '-';
        if (negative) {
            ++p;
        }
        std::uint64_t magnitude = 0;
        for (; p != end_ && IsDigit(*p); ++p) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        if (p == end_ || (*p != '.' && *p != 'e' && *p != 'E')) {
            if (negative) {
                TreeAccess::MakeNumber(target, static_cast<std::int64_t>(0 - magnitude));
            } else if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                TreeAccess::MakeNumber(target, static_cast<std::int64_t>(magnitude));
            } else {
                TreeAccess::MakeNumber(target, magnitude);
            }
            return p;
        }
        while (p != end_ && !IsDelimiter(*p)) {
            ++p;
        }
        double value = 0;
        if (std::from_chars(start, p, value).ec != std::errc()) {
            value = negative ? -0.0 : 0.0;
        }
        TreeAccess::MakeNumber(target, value);
        return p;
    }

    const char* Literal(const char* p, Slot& target) const noexcept {
        if (*p == 'n') {
            TreeAccess::MakeNull(target);
            return p + 4;
        }
        TreeAccess::MakeBool(target, *p == 't');
        return p + (*p == 't' ? 4 : 5);
    }

    const char* begin_;
    const char* end_;
    Document& document_;
    char* text_;  // where the next text goes
    LargeDocumentState& state_;
};

}  // namespace

QX::Ref<Value, QX::Counter> ParseLargeDocument(const char* text, std::size_t size, unsigned int maxDepth,
                                               LargeDocumentState& state) {
    Checker checker(text, size, maxDepth, state);
    if (!checker.Run()) {
        return QX::Ref<Value, QX::Counter>();
    }
    Document* document = Document::Create(checker.GetNodeBytes() + checker.GetTextBytes());
    // The reference owns the document from here on, also when building fails.
    QX::Ref<Value, QX::Counter> owner = TreeAccess::MakeRootReference(document, nullptr);
    char* textBlock = document->AllocateText(checker.GetTextBytes());
    Value* tree = Builder(text, size, *document, textBlock, state).Run();
    return QX::Ref<Value, QX::Counter>(owner, tree);
}

}  // namespace JSON::Detail
