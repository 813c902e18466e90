// The fast path for small, plain documents: one pass checks the document and counts the items of each
// container, a second builds the tree straight into its arena. Both passes read only what the first one
// accepted, so the second needs no checks.
#include "JSON/Detail/SmallDocument.h"

#include <cstring>

#include "JSON/ArrayValue.h"
#include "JSON/BoolValue.h"
#include "JSON/Detail/TextScan.h"
#include "JSON/Detail/Tree.h"
#include "JSON/NullValue.h"
#include "JSON/NumberValue.h"
#include "JSON/ObjectValue.h"
#include "JSON/StringValue.h"

namespace JSON::Detail {
namespace {

// Integers of up to 18 digits fit a signed 64-bit integer whatever their digits.
constexpr std::size_t MaxIntegerDigits = 18;

bool IsSpace(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// What may follow a number or a literal.
bool IsDelimiter(char c) noexcept {
    return IsSpace(c) || c == ',' || c == '}' || c == ']';
}

class Scanner final {
public:
    Scanner(const char* text, std::size_t size) noexcept : cursor_(text), end_(text + size) {}

    bool Scan(std::vector<std::uint32_t>& counts) {
        struct Level {
            bool object;
            std::uint32_t count;  // index into counts
        };
        Level levels[SmallDocumentDepth];
        unsigned int depth = 0;
        counts.clear();
        SkipSpace();
        for (;;) {
            // A value starts here.
            if (cursor_ == end_) {
                return false;
            }
            const char c = *cursor_;
            if (c == '{' || c == '[') {
                if (depth == SmallDocumentDepth) {
                    return false;
                }
                const bool object = c == '{';
                ++cursor_;
                levels[depth++] = Level{object, static_cast<std::uint32_t>(counts.size())};
                counts.push_back(0);
                SkipSpace();
                if (cursor_ != end_ && *cursor_ == (object ? '}' : ']')) {
                    ++cursor_;
                    --depth;
                } else {
                    if (object && !Name()) {
                        return false;
                    }
                    continue;
                }
            } else if (c == '"') {
                if (!String()) {
                    return false;
                }
            } else if (c == '-' || IsDigit(c)) {
                if (!Number()) {
                    return false;
                }
            } else if (!Literal()) {
                return false;
            }
            // A value is complete: close the containers it completes, up to the next item or member.
            for (;;) {
                SkipSpace();
                if (depth == 0) {
                    return cursor_ == end_;
                }
                const Level& level = levels[depth - 1];
                ++counts[level.count];
                if (cursor_ == end_) {
                    return false;
                }
                const char next = *cursor_++;
                if (next == ',') {
                    SkipSpace();
                    if (level.object && !Name()) {
                        return false;
                    }
                    break;
                }
                if (next != (level.object ? '}' : ']')) {
                    return false;
                }
                --depth;
            }
        }
    }

private:
    void SkipSpace() noexcept {
        while (cursor_ != end_ && IsSpace(*cursor_)) {
            ++cursor_;
        }
    }

    // Printable ASCII without escapes.
    bool String() noexcept {
        ++cursor_;
        cursor_ += FindSpecialBytePadded<true>(cursor_);
        if (cursor_ > end_) {
            cursor_ = end_;
        }
        if (cursor_ == end_ || *cursor_ != '"') {
            return false;
        }
        ++cursor_;
        return true;
    }

    // A member name and its colon, up to the value.
    bool Name() noexcept {
        if (cursor_ == end_ || *cursor_ != '"' || !String()) {
            return false;
        }
        SkipSpace();
        if (cursor_ == end_ || *cursor_ != ':') {
            return false;
        }
        ++cursor_;
        SkipSpace();
        return true;
    }

    // An integer without fraction or exponent; -0 is left to the full parser.
    bool Number() noexcept {
        if (*cursor_ == '-') {
            ++cursor_;
            if (cursor_ == end_ || !IsDigit(*cursor_) || *cursor_ == '0') {
                return false;
            }
        }
        const char* digits = cursor_;
        if (*cursor_ == '0') {
            ++cursor_;
        } else {
            while (cursor_ != end_ && IsDigit(*cursor_)) {
                ++cursor_;
            }
        }
        return static_cast<std::size_t>(cursor_ - digits) <= MaxIntegerDigits &&
               (cursor_ == end_ || IsDelimiter(*cursor_));
    }

    // true, false or null; the buffer's padding makes the first four bytes readable at any position.
    bool Literal() noexcept {
        const auto available = static_cast<std::size_t>(end_ - cursor_);
        std::uint32_t word;
        std::memcpy(&word, cursor_, sizeof word);
        std::size_t size = 4;
        if (word == Word("fals")) {
            if (available < 5 || cursor_[4] != 'e') {
                return false;
            }
            size = 5;
        } else if (word != Word("true") && word != Word("null")) {
            return false;
        }
        if (available < size) {
            return false;
        }
        cursor_ += size;
        return cursor_ == end_ || IsDelimiter(*cursor_);
    }

    static constexpr std::uint32_t Word(const char (&text)[5]) noexcept {
        return std::uint32_t(static_cast<unsigned char>(text[0])) |
               std::uint32_t(static_cast<unsigned char>(text[1])) << 8 |
               std::uint32_t(static_cast<unsigned char>(text[2])) << 16 |
               std::uint32_t(static_cast<unsigned char>(text[3])) << 24;
    }

    const char* cursor_;
    const char* const end_;
};

class Builder final {
public:
    // The text is followed by padding that is neither a digit nor white space, so scans of a number or of
    // space at the end of the document stop there.
    Builder(Document& document, const char* text, const std::vector<std::uint32_t>& counts) noexcept
        : document_(document), cursor_(text), counts_(counts.data()) {}

    // Recursion is bounded by SmallDocumentDepth.
    Value* Build() {
        SkipSpace();
        switch (*cursor_) {
            case '{':
                return Object();
            case '[':
                return Array();
            case '"': {
                std::uint32_t size = 0;
                const char* text = String(size);
                return TreeAccess::New<StringValue>(document_, text, size);
            }
            case 't':
                cursor_ += 4;
                return TreeAccess::New<BoolValue>(document_, true);
            case 'f':
                cursor_ += 5;
                return TreeAccess::New<BoolValue>(document_, false);
            case 'n':
                cursor_ += 4;
                return TreeAccess::New<NullValue>(document_);
            default:
                return Number();
        }
    }

private:
    void SkipSpace() noexcept {
        while (IsSpace(*cursor_)) {
            ++cursor_;
        }
    }

    Value* Object() {
        ++cursor_;
        const std::uint32_t size = *counts_++;
        TreeAccess::Member* members = nullptr;
        ObjectValue* node = TreeAccess::NewObject(document_, size, members);
        for (std::uint32_t i = 0; i < size; ++i) {
            SkipSpace();
            members[i].name = String(members[i].nameSize);
            SkipSpace();
            ++cursor_;  // the colon
            members[i].value = Build();
            if (members[i].value == nullptr) {
                return nullptr;
            }
            SkipSpace();
            ++cursor_;  // the comma or the closing brace
        }
        if (size == 0) {
            SkipSpace();
            ++cursor_;
        }
        return TreeAccess::CompleteObject(document_, *node) == nullptr ? node : nullptr;
    }

    Value* Array() {
        ++cursor_;
        const std::uint32_t size = *counts_++;
        Value** items = nullptr;
        ArrayValue* node = TreeAccess::NewArray(document_, size, items);
        for (std::uint32_t i = 0; i < size; ++i) {
            items[i] = Build();
            if (items[i] == nullptr) {
                return nullptr;
            }
            SkipSpace();
            ++cursor_;  // the comma or the closing bracket
        }
        if (size == 0) {
            SkipSpace();
            ++cursor_;
        }
        return node;
    }

    // Copies the text of the string at the cursor into the tree.
    const char* String(std::uint32_t& size) {
        ++cursor_;
        // The scanner took the string: its first special byte is the closing quote.
        const char* end = cursor_ + FindSpecialBytePadded<true>(cursor_);
        size = static_cast<std::uint32_t>(end - cursor_);
        // Whole words are copied: the text takes room rounded up to a word, and the buffer's padding lets
        // the last word be read past the string.
        const std::size_t room = (std::size_t(size) + 7) & ~std::size_t(7);
        char* copy = document_.AllocateText(room);
        for (std::size_t offset = 0; offset < room; offset += 8) {
            std::memcpy(copy + offset, cursor_ + offset, 8);
        }
        cursor_ = end + 1;
        return copy;
    }

    Value* Number() {
        const bool negative = *cursor_ == '-';
        cursor_ += negative ? 1 : 0;
        std::int64_t value = 0;
        while (IsDigit(*cursor_)) {
            value = value * 10 + (*cursor_++ - '0');
        }
        return TreeAccess::New<NumberValue>(document_, negative ? -value : value);
    }

    Document& document_;
    const char* cursor_;
    const std::uint32_t* counts_;
};

}  // namespace

bool ScanSmallDocument(const char* text, std::size_t size, std::vector<std::uint32_t>& counts) {
    return size <= SmallDocumentLimit && Scanner(text, size).Scan(counts);
}

Value* BuildSmallDocument(Document& document, const char* text, const std::vector<std::uint32_t>& counts) {
    return Builder(document, text, counts).Build();
}

}  // namespace JSON::Detail
