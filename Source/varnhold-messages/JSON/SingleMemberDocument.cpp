// JDOMParser::TryReadSingleMember: the documents of the value messages, {"value":true} and the like, read
// without building a tree. Only the one compact form is taken, and only values whose text needs no
// conversion beyond digits; everything else (white space, other members, escapes, fractions, a value out of
// range, a document that is not whole in the window) is left to the parser, which decides and reports as
// it always does. So the documents taken here are exactly some of those the parser accepts, with the same
// result.
#include <cstdint>
#include <limits>
#include <string_view>

#include "varnhold-messages/JSON/Detail/TextScan.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/QX/Limits.h"

namespace JSON {
namespace {

// The text of the value of the document {"<name>":<value>} that is the rest of `channel`, or an empty
// view when the rest is not of that form or not within the limits in effect.
std::string_view SingleMemberValue(QX::IBinaryChannel& channel, std::string_view name) {
    const std::string_view window = channel.GetWindow();
    const std::size_t prefix = name.size() + 4;  // {"name":
    if (window.size() <= prefix + 1 || window[0] != '{' || window[1] != '"' ||
        window.compare(2, name.size(), name) != 0 || window[prefix - 2] != '"' || window[prefix - 1] != ':' ||
        window.back() != '}') {
        return {};
    }
    const QX::Limits limits = QX::GetLimits();
    if (window.size() > limits.maxJsonDocumentSize || limits.maxJsonNestingDepth == 0) {
        return {};
    }
    // The channel's promise of how many bytes are still to come: the window holds the whole document.
    if (channel.Available() != window.size()) {
        return {};
    }
    return window.substr(prefix, window.size() - prefix - 1);
}

// Plain digits without a leading zero, up to `largest`; false for anything else.
bool ReadDigits(std::string_view text, std::uint64_t largest, std::uint64_t& out) {
    // Up to 19 digits cannot overflow 64 bits before the comparison with `largest`.
    if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned int>(c - '0');
    }
    if (value > largest) {
        return false;
    }
    out = value;
    return true;
}

template <class Unsigned>
bool TryReadUnsigned(QX::IBinaryChannel& channel, std::string_view name, Unsigned& out) {
    std::uint64_t value;
    if (!ReadDigits(SingleMemberValue(channel, name), std::numeric_limits<Unsigned>::max(), value)) {
        return false;
    }
    out = static_cast<Unsigned>(value);
    channel.ConsumeWindow(channel.GetWindow().size());
    return true;
}

}  // namespace

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, bool& out) {
    const std::string_view value = SingleMemberValue(channel, name);
    if (value != "true" && value != "false") {
        return false;
    }
    out = value.size() == 4;
    channel.ConsumeWindow(channel.GetWindow().size());
    return true;
}

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, unsigned int& out) {
    return TryReadUnsigned(channel, name, out);
}

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, std::uint64_t& out) {
    return TryReadUnsigned(channel, name, out);
}

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, QX::UniString& out) {
    const std::string_view value = SingleMemberValue(channel, name);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return false;
    }
    // ASCII only, without controls: a quote or a backslash inside, a control character or a byte of a
    // longer character each need the parser.
    const std::string_view text = value.substr(1, value.size() - 2);
    if (Detail::FindSpecialByte<true>(text.data(), text.size()) != text.size()) {
        return false;
    }
    out.AssignValidUTF8(text);
    channel.ConsumeWindow(channel.GetWindow().size());
    return true;
}

}  // namespace JSON
