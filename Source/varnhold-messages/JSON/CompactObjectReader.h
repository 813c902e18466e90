// JSON::CompactObjectReader: reads a flat object in the one compact form that this library's writer gives
// it, {"name":value,"name":value}, without white space and with the members in the order the caller
// expects, straight from a channel's window and without building a tree.
//
// It takes only what needs no decision beyond the characters themselves: member names and strings of ASCII
// without escapes or control characters, true and false, and integers of plain digits within the range of
// the type. Each
// step answers false when the text is not of that form; nothing has been consumed then, and the caller
// parses the document as usual with JDOMParser, which decides and reports as it always does. Finish
// answers true only when the object ends after the members read, and then consumes the document. For every
// document that it takes, the values are those that JDOMParser::Parse followed by
// ObjectValue::GetMandatoryMember gives, under the same limits (QX::GetLimits).
//
// The reader starts only when the window holds the whole rest of the channel, as the channel's Available
// promises. The views it answers point into the window and live as long as the channel's bytes.
//
//   JSON::CompactObjectReader reader(channel);
//   std::string_view text;
//   unsigned int code = 0;
//   if (reader.Read("error-message", text) && reader.Read("error-code", code) && reader.Finish()) {
//       ...  // store text and code
//   } else {
//       ...  // parse the document
//   }
#pragma once

#include <cstdint>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IBinaryChannel.h"

namespace JSON {

class VARNHOLD_EXPORT CompactObjectReader final {
public:
    explicit CompactObjectReader(QX::IBinaryChannel& channel) noexcept;
    CompactObjectReader(const CompactObjectReader&) = delete;
    CompactObjectReader& operator=(const CompactObjectReader&) = delete;

    // The next member, which must be named `name`; `out` is set only when the answer is true. Once a step
    // has answered false, every later one does too. At most eight members are taken, each name once.
    [[nodiscard]] bool Read(std::string_view name, bool& out) noexcept;
    [[nodiscard]] bool Read(std::string_view name, unsigned int& out) noexcept;
    [[nodiscard]] bool Read(std::string_view name, std::uint64_t& out) noexcept;
    [[nodiscard]] bool Read(std::string_view name, std::string_view& out) noexcept;
    // Whether the object and the document end after the members read; consumes the document when they do.
    [[nodiscard]] bool Finish() noexcept;

private:
    // The text of the next member's value, up to the ',' or '}' after it; empty when the next member is not
    // named `name`.
    std::string_view Value(std::string_view name) noexcept;
    bool Fail() noexcept {
        cursor_ = nullptr;
        return false;
    }

    // The most members one reader takes.
    static constexpr unsigned int MaxMembers = 8;

    QX::IBinaryChannel& channel_;
    const char* cursor_ = nullptr;  // null once the document is not one the reader takes
    const char* end_ = nullptr;     // the closing brace
    bool first_ = true;
    // The names read so far: a document with one name twice is the parser's to refuse.
    std::string_view names_[MaxMembers];
    unsigned int count_ = 0;
};

}  // namespace JSON
