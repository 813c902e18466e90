#include "varnhold-messages/JSON/CompactObjectReader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "varnhold-messages/JSON/Detail/TextScan.h"
#include "varnhold-messages/QX/Limits.h"

namespace JSON {
namespace {

// Plain digits without a leading zero, up to `largest`; false for anything else.
bool ReadDigits(std::string_view text, std::uint64_t largest, std::uint64_t& out) noexcept {
    // 20 digits are the most that 64 bits hold.
    if (text.empty() || text.size() > 20 || (text[0] == '0' && text.size() > 1)) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!Detail::IsDigit(c) || __builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<unsigned int>(c - '0'), &value)) {
            return false;
        }
    }
    if (value > largest) {
        return false;
    }
    out = value;
    return true;
}

// Whether the `size` bytes at `left` and at `right` are the same; member names are short, and are compared
// as words that may overlap rather than through a call.
bool SameBytes(const char* left, const char* right, std::size_t size) noexcept {
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    if (size >= 8 && size <= 16) {
        return word(left) == word(right) && word(left + size - 8) == word(right + size - 8);
    }
    return std::memcmp(left, right, size) == 0;
}

template <class Unsigned>
bool ReadUnsigned(std::string_view text, Unsigned& out) noexcept {
    std::uint64_t value;
    if (!ReadDigits(text, std::numeric_limits<Unsigned>::max(), value)) {
        return false;
    }
    out = static_cast<Unsigned>(value);
    return true;
}

}  // namespace

CompactReader::CompactReader(QX::IBinaryChannel& channel) noexcept : channel_(channel) {
    const std::string_view window = channel.GetWindow();
    if (window.size() < 2) {
        return;
    }
    const QX::Limits limits = QX::GetLimits();
    if (window.size() > limits.maxJsonDocumentSize) {
        return;
    }
    // The channel's promise of how many bytes are still to come: the window holds the whole document.
    if (channel.Available() != window.size()) {
        return;
    }
    maxDepth_ = std::min(limits.maxJsonNestingDepth, MaxDepth);
    cursor_ = window.data();
    end_ = window.data() + window.size();
}

bool CompactReader::ValueMayStart() noexcept {
    if (cursor_ == nullptr) {
        return false;
    }
    if (depth_ == 0 ? started_ : !valueExpected_) {
        return Fail();
    }
    started_ = true;
    valueExpected_ = false;
    return true;
}

bool CompactReader::Begin(bool object) noexcept {
    if (!ValueMayStart() || depth_ == maxDepth_ || cursor_ == end_ || *cursor_ != (object ? '{' : '[')) {
        return Fail();
    }
    ++cursor_;
    Level& level = levels_[depth_++];
    level.object = object;
    level.first = true;
    level.count = 0;
    return true;
}

bool CompactReader::BeginObject() noexcept {
    return Begin(true);
}

bool CompactReader::BeginArray() noexcept {
    return Begin(false);
}

bool CompactReader::Member(std::string_view name) noexcept {
    if (cursor_ == nullptr || depth_ == 0 || valueExpected_) {
        return Fail();
    }
    Level& level = levels_[depth_ - 1];
    const char* p = cursor_;
    if (!level.object || level.count == MaxMembers) {
        return Fail();
    }
    if (!level.first) {
        if (p == end_ || *p != ',') {
            return Fail();
        }
        ++p;
    }
    // "name": and at least one byte of value and one of closing after it. The bytes of a name with an
    // escape, a control character or a longer character are not its text.
    if (static_cast<std::size_t>(end_ - p) < name.size() + 5 || p[0] != '"' || p[name.size() + 1] != '"' ||
        p[name.size() + 2] != ':' || !SameBytes(p + 1, name.data(), name.size()) ||
        Detail::FindSpecialByte<true>(name.data(), name.size()) != name.size()) {
        return Fail();
    }
    // A name twice in one object is the parser's to refuse.
    for (unsigned int i = 0; i < level.count; ++i) {
        if (level.names[i].size == name.size() && SameBytes(level.names[i].data, name.data(), name.size())) {
            return Fail();
        }
    }
    level.names[level.count++] = Name{name.data(), name.size()};
    level.first = false;
    cursor_ = p + name.size() + 3;
    valueExpected_ = true;
    return true;
}

bool CompactReader::NextItem() noexcept {
    if (cursor_ == nullptr || depth_ == 0 || valueExpected_ || levels_[depth_ - 1].object) {
        return Fail();
    }
    Level& level = levels_[depth_ - 1];
    if (cursor_ == end_ || *cursor_ == ']') {
        return false;  // the end, for EndArray
    }
    if (!level.first) {
        if (*cursor_ != ',') {
            return Fail();
        }
        ++cursor_;
    }
    level.first = false;
    valueExpected_ = true;
    return true;
}

bool CompactReader::End(bool object) noexcept {
    if (cursor_ == nullptr || depth_ == 0 || valueExpected_ || levels_[depth_ - 1].object != object ||
        cursor_ == end_ || *cursor_ != (object ? '}' : ']')) {
        return Fail();
    }
    ++cursor_;
    --depth_;
    return true;
}

bool CompactReader::EndObject() noexcept {
    return End(true);
}

bool CompactReader::EndArray() noexcept {
    return End(false);
}

std::string_view CompactReader::Scalar() noexcept {
    if (!ValueMayStart()) {
        return {};
    }
    const char* p = cursor_;
    if (p != end_ && *p == '"') {
        // A string ends at its closing quote; anything special inside sends it to the parser.
        const std::size_t size = static_cast<std::size_t>(end_ - p) - 1;
        const std::size_t special = Detail::FindSpecialByte<true>(p + 1, size);
        if (special == size || p[1 + special] != '"') {
            return {};
        }
        p += special + 2;
    } else {
        while (p != end_ && *p != ',' && *p != '}' && *p != ']') {
            ++p;
        }
    }
    const std::string_view value(cursor_, static_cast<std::size_t>(p - cursor_));
    cursor_ = p;
    return value;
}

bool CompactReader::Read(bool& out) noexcept {
    const std::string_view value = Scalar();
    if (value != "true" && value != "false") {
        return Fail();
    }
    out = value.size() == 4;
    return true;
}

bool CompactReader::Read(unsigned int& out) noexcept {
    return ReadUnsigned(Scalar(), out) || Fail();
}

bool CompactReader::Read(std::uint64_t& out) noexcept {
    return ReadUnsigned(Scalar(), out) || Fail();
}

bool CompactReader::Read(std::string_view& out) noexcept {
    const std::string_view value = Scalar();
    if (value.size() < 2 || value.front() != '"') {
        return Fail();
    }
    out = value.substr(1, value.size() - 2);
    return true;
}

bool CompactReader::Finish() noexcept {
    if (cursor_ == nullptr || cursor_ != end_ || depth_ != 0 || !started_ || valueExpected_) {
        return Fail();
    }
    channel_.ConsumeWindow(channel_.GetWindow().size());
    cursor_ = nullptr;
    return true;
}

}  // namespace JSON
