// The fast path for small, plain documents: one pass checks the document and builds its tree straight
// into the document's block. The nodes of the items and members of the open containers wait on the
// thread's stacks until their container closes and its size is known; they are then moved into the block
// side by side. The cursor is passed by value and handed back, so that it stays
// in a register: the text copied into the arena could otherwise be any object, the cursor included.
#include "varnhold-messages/JSON/Detail/SmallDocument.h"

#include <algorithm>
#include <cstring>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/BoolValue.h"
#include "varnhold-messages/JSON/Detail/TextScan.h"
#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/NullValue.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/StringValue.h"

namespace JSON::Detail {
namespace {

// Integers of up to 18 digits fit a signed 64-bit integer whatever their digits.
constexpr std::size_t MaxIntegerDigits = 18;

// The padding that follows the text is neither white space nor a digit, so these scans stop at the end.
const char* SkipSpace(const char* p) noexcept {
    while (IsSpace(*p)) {
        ++p;
    }
    return p;
}

constexpr std::uint32_t Word(const char (&text)[5]) noexcept {
    return std::uint32_t(static_cast<unsigned char>(text[0])) |
           std::uint32_t(static_cast<unsigned char>(text[1])) << 8 |
           std::uint32_t(static_cast<unsigned char>(text[2])) << 16 |
           std::uint32_t(static_cast<unsigned char>(text[3])) << 24;
}

class Parser final {
public:
    Parser(Document& document, SmallDocumentStacks& stacks) noexcept : document_(document), stacks_(stacks) {}

    Value* Parse(const char* p, const char* end, unsigned int maxDepth) {
        struct Level {
            bool object;
            std::uint32_t start;  // where its items or members begin on the stack
        };
        Level levels[SmallDocumentDepth];
        maxDepth = std::min(maxDepth, SmallDocumentDepth);
        unsigned int depth = 0;
        std::vector<Slot>& items = stacks_.items;
        std::vector<TreeAccess::Member>& members = stacks_.members;
        items.clear();
        members.clear();
        p = SkipSpace(p);
        for (;;) {
            // A value starts at p.
            if (p == end) {
                return nullptr;
            }
            Slot value;
            const char c = *p;
            if (c == '{' || c == '[') {
                if (depth == maxDepth) {
                    return nullptr;
                }
                const bool object = c == '{';
                levels[depth++] =
                    Level{object, static_cast<std::uint32_t>(object ? members.size() : items.size())};
                p = SkipSpace(p + 1);
                if (p != end && *p == (object ? '}' : ']')) {
                    ++p;
                    --depth;
                    if (object) {
                        TreeAccess::MakeObject(value, 0, document_, nullptr);
                    } else {
                        TreeAccess::MakeArray(value, 0, document_, nullptr);
                    }
                } else {
                    if (object && (p = Name(p, end)) == nullptr) {
                        return nullptr;
                    }
                    continue;
                }
            } else if (c == '"') {
                std::uint32_t size = 0;
                const char* text = nullptr;
                if ((p = String(p, end, text, size)) == nullptr) {
                    return nullptr;
                }
                TreeAccess::MakeString(value, text, size);
            } else if (c == '-' || IsDigit(c)) {
                if ((p = Number(p, end, value)) == nullptr) {
                    return nullptr;
                }
            } else if ((p = Literal(p, end, value)) == nullptr) {
                return nullptr;
            }
            // A value is complete: it goes into its container, and closes the containers it completes, up to
            // the next item or member.
            for (;;) {
                p = SkipSpace(p);
                if (depth == 0) {
                    return p == end ? PlaceRoot(value) : nullptr;
                }
                const Level& level = levels[depth - 1];
                if (level.object) {
                    std::memcpy(&members.back().value, &value, sizeof value);
                } else {
                    items.push_back(value);
                }
                if (p == end) {
                    return nullptr;
                }
                const char next = *p++;
                if (next == ',') {
                    p = SkipSpace(p);
                    if (level.object && (p = Name(p, end)) == nullptr) {
                        return nullptr;
                    }
                    break;
                }
                if (next != (level.object ? '}' : ']')) {
                    return nullptr;
                }
                if (!(level.object ? CloseObject(level.start, value) : CloseArray(level.start, value))) {
                    return nullptr;
                }
                --depth;
            }
        }
    }

private:
    // Moves the members from `start` on into the block and makes `value` their object; false when the block
    // is full or two of the members have the same name.
    bool CloseObject(std::uint32_t start, Slot& value) {
        std::vector<TreeAccess::Member>& members = stacks_.members;
        const auto size = static_cast<std::uint32_t>(members.size() - start);
        auto* placed =
            static_cast<TreeAccess::Member*>(document_.AllocateNodes(TreeAccess::MembersBytes(size)));
        if (placed == nullptr) {
            return false;
        }
        // Member by member: the few members of a message object are copied inline, without a call.
        for (std::uint32_t i = 0; i < size; ++i) {
            std::memcpy(static_cast<void*>(placed + i), &members[start + i], sizeof(TreeAccess::Member));
            TreeAccess::Place(document_, placed[i].value);
        }
        members.resize(start);
        TreeAccess::MakeObject(value, size, document_, placed);
        return TreeAccess::CompleteMembers(placed, size) == nullptr;
    }

    // Moves the items from `start` on into the block and makes `value` their array; false when the block is
    // full.
    bool CloseArray(std::uint32_t start, Slot& value) {
        std::vector<Slot>& items = stacks_.items;
        const auto size = static_cast<std::uint32_t>(items.size() - start);
        auto* placed = static_cast<Slot*>(document_.AllocateNodes(TreeAccess::ItemsBytes(size)));
        if (placed == nullptr) {
            return false;
        }
        for (std::uint32_t i = 0; i < size; ++i) {
            std::memcpy(static_cast<void*>(placed + i), &items[start + i], sizeof(Slot));
            TreeAccess::Place(document_, placed[i]);
        }
        items.resize(start);
        TreeAccess::MakeArray(value, size, document_, placed);
        return true;
    }

    // Moves the root into the block; null when the block is full.
    Value* PlaceRoot(const Slot& value) {
        auto* placed = static_cast<Slot*>(document_.AllocateNodes(sizeof(Slot)));
        if (placed == nullptr) {
            return nullptr;
        }
        std::memcpy(static_cast<void*>(placed), &value, sizeof value);
        TreeAccess::Place(document_, *placed);
        return &TreeAccess::NodeIn(*placed);
    }

    // A string of printable ASCII without escapes at p, copied into the tree; answers the position after
    // it, or null. Whole words are copied: the text takes room rounded up to a word, and the padding lets
    // the last word be read past the string.
    const char* String(const char* p, const char* end, const char*& text, std::uint32_t& size) {
        ++p;
        const char* close = p + FindSpecialBytePadded<true>(p);
        if (close >= end || *close != '"') {
            return nullptr;
        }
        size = static_cast<std::uint32_t>(close - p);
        const std::size_t room = (std::size_t(size) + 7) & ~std::size_t(7);
        char* copy = document_.AllocateText(room);
        if (copy == nullptr) {
            return nullptr;
        }
        for (std::size_t offset = 0; offset < room; offset += 8) {
            std::memcpy(copy + offset, p + offset, 8);
        }
        text = copy;
        return close + 1;
    }

    // A member name and its colon: a new member waits on the stack for its value.
    const char* Name(const char* p, const char* end) {
        if (p == end || *p != '"') {
            return nullptr;
        }
        TreeAccess::Member& member = stacks_.members.emplace_back();
        if ((p = String(p, end, member.name, member.nameSize)) == nullptr) {
            return nullptr;
        }
        p = SkipSpace(p);
        if (p == end || *p != ':') {
            return nullptr;
        }
        return SkipSpace(p + 1);
    }

    // An integer without fraction or exponent; -0 is left to the full parser.
    const char* Number(const char* p, const char* end, Slot& value) {
        const bool negative = *p == '-';
        if (negative) {
            ++p;
            if (p == end || !IsDigit(*p) || *p == '0') {
                return nullptr;
            }
        }
        const char* digits = p;
        std::int64_t number = 0;
        if (*p == '0') {
            ++p;
        } else {
            while (IsDigit(*p)) {
                if (static_cast<std::size_t>(p - digits) == MaxIntegerDigits) {
                    return nullptr;  // a longer integer may not fit: the full parser decides
                }
                number = number * 10 + (*p++ - '0');
            }
        }
        if (p > end || (p != end && !IsDelimiter(*p))) {
            return nullptr;
        }
        TreeAccess::MakeNumber(value, negative ? -number : number);
        return p;
    }

    // true, false or null; the padding makes the first four bytes readable at any position.
    const char* Literal(const char* p, const char* end, Slot& value) {
        std::uint32_t word;
        std::memcpy(&word, p, sizeof word);
        std::size_t size = 4;
        if (word == Word("fals")) {
            if (end - p < 5 || p[4] != 'e') {
                return nullptr;
            }
            size = 5;
            TreeAccess::MakeBool(value, false);
        } else if (word == Word("true")) {
            TreeAccess::MakeBool(value, true);
        } else if (word == Word("null")) {
            TreeAccess::MakeNull(value);
        } else {
            return nullptr;
        }
        if (static_cast<std::size_t>(end - p) < size) {
            return nullptr;
        }
        p += size;
        return p == end || IsDelimiter(*p) ? p : nullptr;
    }

    Document& document_;
    SmallDocumentStacks& stacks_;
};

}  // namespace

Value* ParseSmallDocument(Document& document, const char* text, std::size_t size, unsigned int maxDepth,
                          SmallDocumentStacks& stacks) {
    return Parser(document, stacks).Parse(text, text + size, maxDepth);
}

}  // namespace JSON::Detail
