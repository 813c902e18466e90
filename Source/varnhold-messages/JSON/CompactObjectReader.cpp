#include "varnhold-messages/JSON/CompactObjectReader.h"

#include <cstddef>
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

CompactObjectReader::CompactObjectReader(QX::IBinaryChannel& channel) noexcept : channel_(channel) {
    const std::string_view window = channel.GetWindow();
    if (window.size() < 2 || window.front() != '{' || window.back() != '}') {
        return;
    }
    const QX::Limits limits = QX::GetLimits();
    if (window.size() > limits.maxJsonDocumentSize || limits.maxJsonNestingDepth == 0) {
        return;
    }
    // The channel's promise of how many bytes are still to come: the window holds the whole document.
    if (channel.Available() != window.size()) {
        return;
    }
    cursor_ = window.data() + 1;
    end_ = window.data() + window.size() - 1;
}

std::string_view CompactObjectReader::Value(std::string_view name) noexcept {
    if (cursor_ == nullptr) {
        return {};
    }
    const char* p = cursor_;
    if (!first_) {
        if (p == end_ || *p != ',') {
            return {};
        }
        ++p;
    }
    // "name": and at least one byte of value before the closing brace.
    const std::size_t room = static_cast<std::size_t>(end_ - p);
    if (room < name.size() + 4 || p[0] != '"' || std::string_view(p + 1, name.size()) != name ||
        p[name.size() + 1] != '"' || p[name.size() + 2] != ':') {
        return {};
    }
    // The bytes of a name with an escape, a control character or a longer character are not its text.
    if (Detail::FindSpecialByte<true>(name.data(), name.size()) != name.size() || count_ == MaxMembers) {
        return {};
    }
    for (unsigned int i = 0; i < count_; ++i) {
        if (names_[i] == name) {
            return {};
        }
    }
    names_[count_++] = name;
    p += name.size() + 3;
    const char* value = p;
    if (*p == '"') {
        // A string ends at its closing quote; anything special inside sends it to the parser.
        const std::size_t size = static_cast<std::size_t>(end_ - p) - 1;
        const std::size_t special = Detail::FindSpecialByte<true>(p + 1, size);
        if (special == size || p[1 + special] != '"') {
            return {};
        }
        p += special + 2;
    } else {
        while (p != end_ && *p != ',') {
            ++p;
        }
    }
    if (p != end_ && *p != ',') {
        return {};
    }
    cursor_ = p;
    first_ = false;
    return std::string_view(value, static_cast<std::size_t>(p - value));
}

bool CompactObjectReader::Read(std::string_view name, bool& out) noexcept {
    const std::string_view value = Value(name);
    if (value != "true" && value != "false") {
        return Fail();
    }
    out = value.size() == 4;
    return true;
}

bool CompactObjectReader::Read(std::string_view name, unsigned int& out) noexcept {
    return ReadUnsigned(Value(name), out) || Fail();
}

bool CompactObjectReader::Read(std::string_view name, std::uint64_t& out) noexcept {
    return ReadUnsigned(Value(name), out) || Fail();
}

bool CompactObjectReader::Read(std::string_view name, std::string_view& out) noexcept {
    const std::string_view value = Value(name);
    if (value.size() < 2 || value.front() != '"') {
        return Fail();
    }
    out = value.substr(1, value.size() - 2);
    return true;
}

bool CompactObjectReader::Finish() noexcept {
    if (cursor_ == nullptr || cursor_ != end_ || first_) {
        return Fail();
    }
    channel_.ConsumeWindow(channel_.GetWindow().size());
    cursor_ = nullptr;
    return true;
}

}  // namespace JSON
