// JSON::SAJWriter: writes one JSON document to a byte channel, value by value.
//
// The caller opens and closes objects and arrays and writes values and member names in document order;
// the writer adds the punctuation, escapes strings and refuses calls that would not make a well-formed
// document. Members appear in the order of the calls. Output is compact unless `pretty` is set.
//
// The writer collects output in a buffer of its own (BufferSize bytes) and hands it to the channel in
// large blocks. As soon as the top-level value is complete it hands over everything it holds, so a
// complete document is in the channel without a Flush; the destructor never writes (and never throws):
// the buffered bytes of an incomplete document are dropped.
//
//   QX::MemoryOBinaryChannel output;
//   JSON::SAJWriter writer(output, false, 10);
//   writer.WriteStartObject();
//   writer.WriteMember("value", 7u);
//   writer.WriteStartArrayMember("items");
//   writer.Write(QX::UniString("a"));
//   writer.WriteEndArray();
//   writer.WriteEndObject();              // output holds {"value":7,"items":["a"]}
//
// Misuse raises JSON::JSONException (-7003) before anything is written, so the writer stays usable:
//   "Invalid JSON writer use: a value in an object needs a member name first."
//   "Invalid JSON writer use: a member name is only allowed directly inside an object."
//   "Invalid JSON writer use: a member name must be followed by its value."
//   "Invalid JSON writer use: end of an object without its start."
//   "Invalid JSON writer use: end of an array without its start."
//   "Invalid JSON writer use: the document already holds its top-level value."
//   "Invalid JSON writer use: the value reference is null."
//   "Invalid JSON writer use: the member name is not valid UTF-8."
// Every write may also raise what the channel raises; the document is incomplete then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "varnhold-messages/JSON/MemberName.h"
#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"

namespace JSON {

class VARNHOLD_EXPORT SAJWriter final {
public:
    static constexpr unsigned int BufferSize = 4096;

    // `pretty` false writes compact output and ignores `indentation`; true starts each member and item on
    // a new line indented by `indentation` spaces per level and writes ": " after member names.
    // Throws QX::IllegalArgumentException "Invalid indentation: the indentation must not be negative."
    // (-50) when `pretty` is set and `indentation` is negative.
    SAJWriter(QX::OBinaryChannel& channel, bool pretty, int indentation);
    SAJWriter(const SAJWriter&) = delete;
    SAJWriter& operator=(const SAJWriter&) = delete;
    ~SAJWriter();

    // Each operation below raises the misuse JSONException listed above when the call does not fit where
    // the document stands, and what the channel raises.
    void WriteStartObject();
    void WriteEndObject();
    void WriteStartArray();
    void WriteEndArray();
    // A member of the current object whose value is an array or object started here.
    void WriteStartArrayMember(MemberName name);
    void WriteStartObjectMember(MemberName name);
    // A member name; the next value written is the member's value.
    void WriteMemberName(MemberName name);

    void WriteMember(MemberName name, const QX::UniString& value);
    void WriteMember(MemberName name, unsigned int value);
    void WriteMember(MemberName name, std::uint64_t value);
    void WriteMember(MemberName name, bool value);
    // The whole tree below `value`.
    void WriteMember(MemberName name, const QX::Ref<Value, QX::Counter>& value);
    // A character pointer would silently become a bool: pass a QX::UniString.
    void WriteMember(MemberName name, const char* value) = delete;

    void Write(bool value);
    void Write(const QX::UniString& value);
    void Write(unsigned int value);
    void Write(std::uint64_t value);
    // The whole tree below `value`. Integers are written exactly, doubles in the shortest form that reads
    // back to the same double, always with a fraction or exponent so that they read back as doubles.
    void Write(const QX::Ref<Value, QX::Counter>& value);
    void Write(const char* value) = delete;
    void WriteNull();

    // Hands the buffered bytes to the channel and flushes the channel.
    void Flush();

private:
    // What the next value must be preceded by, checked before anything is written.
    void BeginValue();
    // Records a complete value; completes the document at the top level.
    void EndValue();
    void StartContainer(bool object);
    void EndContainer(bool object);
    void WriteName(std::string_view name, bool trusted);
    void WriteTree(const Value& root);
    void WriteScalar(const Value& value);
    void WriteString(std::string_view text);
    void WriteUnsigned(std::uint64_t value);
    void NewLine(unsigned int depth);
    void Append(const char* data, std::size_t size) {
        if (size <= BufferSize - used_) {
            CopyShort(buffer_ + used_, data, size);
            used_ += static_cast<unsigned int>(size);
            return;
        }
        AppendLarge(data, size);
    }
    // Most pieces of a document are a few bytes: up to 16 they are copied inline as words that may
    // overlap, never reading or writing outside the `size` bytes.
    static void CopyShort(char* target, const char* source, std::size_t size) noexcept {
        const auto copy = [&](auto word, std::size_t at) {
            std::memcpy(&word, source + at, sizeof word);
            std::memcpy(target + at, &word, sizeof word);
        };
        if (size > 16) {
            std::memcpy(target, source, size);
        } else if (size >= 8) {
            copy(std::uint64_t{}, 0);
            copy(std::uint64_t{}, size - 8);
        } else if (size >= 4) {
            copy(std::uint32_t{}, 0);
            copy(std::uint32_t{}, size - 4);
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                target[i] = source[i];
            }
        }
    }
    void Append(char c) {
        if (used_ == BufferSize) {
            FlushBuffer();
        }
        buffer_[used_++] = c;
    }
    void AppendLarge(const char* data, std::size_t size);
    void FlushBuffer();
    bool IsObjectAt(unsigned int level) const noexcept {
        return level < InlineLevels ? ((levelKinds_ >> level) & 1u) != 0
                                    : deepLevelKinds_[level - InlineLevels];
    }
    void PushLevel(bool object);
    void PopLevel() noexcept;

    QX::OBinaryChannel& channel_;
    unsigned int indentation_;
    bool pretty_;
    // No item or member has been written at the current level yet.
    bool first_ = true;
    // A member name has been written and waits for its value.
    bool nameWritten_ = false;
    // The top-level value is complete.
    bool complete_ = false;
    // Levels whose kind is kept in the inline bit set.
    static constexpr unsigned int InlineLevels = 64;

    // Number of open arrays and objects; the kinds of the first 64 levels are bits of levelKinds_ (set for
    // an object), deeper ones are in deepLevelKinds_.
    unsigned int depth_ = 0;
    std::uint64_t levelKinds_ = 0;
    std::vector<bool> deepLevelKinds_;
    unsigned int used_ = 0;
    char buffer_[BufferSize];
};

}  // namespace JSON
