// JSON::CompactObjectReader and JSON::CompactReader: read a document in the one compact form that this
// library's writer gives it, such as {"name":value,"name":value} or [{"name":{...}},...], without white
// space and with the members in the order the caller expects, straight from a channel's window and without
// building a tree.
//
// They take only what needs no decision beyond the characters themselves: member names and strings of
// ASCII without escapes or control characters, true and false, and integers of plain digits within the
// range of the type. Each step answers false when the text is not of that form; nothing has been consumed
// then, and the caller parses the document as usual with JDOMParser, which decides and reports as it
// always does. Finish answers true only when the document ends after the steps taken, and then consumes
// it. For every document that they take, the values are those that JDOMParser::Parse followed by
// ObjectValue::GetMandatoryMember and ArrayValue::Get give, under the same limits (QX::GetLimits).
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

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/IBinaryChannel.h"

namespace JSON {

// The cursor beneath: documents of objects and arrays nested up to MaxDepth levels, read step by step in
// the order the caller expects. Each step answers false when the text is not of the compact form; after
// that every step does, nothing has been consumed, and the caller parses the document. Finish consumes the
// document when it ends after the steps taken, with every array and object closed.
//
//   JSON::CompactReader reader(channel);
//   if (reader.BeginArray()) {
//       while (reader.NextItem()) { ... reader.BeginObject() ... reader.EndObject() ... }
//   }
//   if (reader.EndArray() && reader.Finish()) { ... }
class VARNHOLD_EXPORT CompactReader final {
public:
    // The deepest nesting it takes, and the most members of one object.
    static constexpr unsigned int MaxDepth = 8;
    static constexpr unsigned int MaxMembers = 8;

    explicit CompactReader(QX::IBinaryChannel& channel) noexcept;
    CompactReader(const CompactReader&) = delete;
    CompactReader& operator=(const CompactReader&) = delete;

    // An object or an array starts: the document's value, a member's or an item's.
    [[nodiscard]] bool BeginObject() noexcept;
    [[nodiscard]] bool BeginArray() noexcept;
    // The next member of the current object, which must be named `name` (each name once per object).
    [[nodiscard]] bool Member(std::string_view name) noexcept;
    // Whether another item of the current array follows; false at its end (or when the text is not of the
    // compact form, which EndArray then answers).
    [[nodiscard]] bool NextItem() noexcept;
    [[nodiscard]] bool EndObject() noexcept;
    [[nodiscard]] bool EndArray() noexcept;
    // A value: the document's, a member's or an item's; `out` is set only when the answer is true.
    [[nodiscard]] bool Read(bool& out) noexcept;
    [[nodiscard]] bool Read(unsigned int& out) noexcept;
    [[nodiscard]] bool Read(std::uint64_t& out) noexcept;
    [[nodiscard]] bool Read(std::string_view& out) noexcept;
    // Whether the document ends after the steps taken; consumes it when it does.
    [[nodiscard]] bool Finish() noexcept;

private:
    // Left uninitialised until used: a reader is made for every small document.
    struct Name {
        const char* data;
        std::size_t size;
    };
    struct Level {
        bool object;
        bool first;
        unsigned int count;  // names taken, of an object
        Name names[MaxMembers];
    };
    // Where a value may start: at the top before anything, after a member's name, or after NextItem.
    bool ValueMayStart() noexcept;
    // The text of a scalar value at the cursor, which it passes; empty when there is none.
    std::string_view Scalar() noexcept;
    bool Begin(bool object) noexcept;
    bool End(bool object) noexcept;
    bool Fail() noexcept {
        cursor_ = nullptr;
        return false;
    }

    QX::IBinaryChannel& channel_;
    const char* cursor_ = nullptr;  // null once the document is not one the reader takes
    const char* end_ = nullptr;
    unsigned int maxDepth_ = 0;
    unsigned int depth_ = 0;
    bool started_ = false;        // the document's value has started
    bool valueExpected_ = false;  // a member's name or NextItem was read, its value is next
    Level levels_[MaxDepth];
};

// A flat object read with CompactReader, as described above.
class VARNHOLD_EXPORT CompactObjectReader final {
public:
    explicit CompactObjectReader(QX::IBinaryChannel& channel) noexcept : reader_(channel) {
        started_ = reader_.BeginObject();
    }
    CompactObjectReader(const CompactObjectReader&) = delete;
    CompactObjectReader& operator=(const CompactObjectReader&) = delete;

    // The next member, which must be named `name`; `out` is set only when the answer is true. Once a step
    // has answered false, every later one does too. At most eight members are taken, each name once.
    template <class T>
    [[nodiscard]] bool Read(std::string_view name, T& out) noexcept {
        return started_ && reader_.Member(name) && reader_.Read(out);
    }
    // Whether the object and the document end after the members read; consumes the document when they do.
    [[nodiscard]] bool Finish() noexcept { return started_ && reader_.EndObject() && reader_.Finish(); }

private:
    CompactReader reader_;
    bool started_;
};

}  // namespace JSON
