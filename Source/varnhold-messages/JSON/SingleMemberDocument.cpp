// JDOMParser::TryReadSingleMember: the documents of the value messages, {"value":true} and the like, read
// through the compact reader without building a tree (see CompactObjectReader.h for what it takes).
#include <cstdint>
#include <string_view>

#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/JSON/JDOMParser.h"

namespace JSON {
namespace {

template <class T>
bool ReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, T& out) {
    CompactObjectReader reader(channel);
    T value{};
    if (!reader.Read(name, value) || !reader.Finish()) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, bool& out) {
    return ReadSingleMember(channel, name, out);
}

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, unsigned int& out) {
    return ReadSingleMember(channel, name, out);
}

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, std::uint64_t& out) {
    return ReadSingleMember(channel, name, out);
}

bool JDOMParser::TryReadSingleMember(QX::IBinaryChannel& channel, std::string_view name, QX::UniString& out) {
    CompactObjectReader reader(channel);
    std::string_view text;  // in the channel's window, which Finish only marks as consumed
    if (!reader.Read(name, text) || !reader.Finish()) {
        return false;
    }
    out.AssignValidUTF8(text);  // ASCII
    return true;
}

}  // namespace JSON
