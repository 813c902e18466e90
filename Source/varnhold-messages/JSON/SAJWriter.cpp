/*
 * Writes JSON text to a QX::OBinaryChannel from a sequence of calls, keeping a small state and no
 * tree. Every value passes through BeginValue and EndValue. BeginValue checks that the value is
 * allowed where it stands and writes the comma or newline before it. EndValue updates first_ and
 * nameWritten_ and flushes the buffer once the top-level value ends. Containers also call
 * PushLevel and PopLevel, which record whether each open level is an object. WriteTree walks a
 * parsed tree through the same calls, so the misuse checks apply to it too.
 */
#include "varnhold-messages/JSON/SAJWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "varnhold-messages/JSON/Detail/TextScan.h"
#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"

namespace JSON {
namespace {

using Detail::TreeAccess;

constexpr const char* Source = "JSON/SAJWriter";
// Every misuse check below raises a JSONException from this source, carrying its own throw line.
[[noreturn]] void ThrowMisuse(const char* text, unsigned int line) {
    throw JSONException(text, Source, line);
}

// For each byte: 0 when it is written as it is, otherwise the letter of its escape ('u' for \u00XX).
constexpr std::array<char, 256> EscapeTable = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = 'u';
    }
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

constexpr char Spaces[] = "                                                                ";

// The position of the first byte of `text` that JSON writes escaped, or the size of `text`.
std::size_t FindEscape(std::string_view text) noexcept {
    return Detail::FindSpecialByte<false>(text.data(), text.size());
}

// True when `text` is ASCII that JSON writes as it is.
bool IsPlainAscii(std::string_view text) noexcept {
    return Detail::FindSpecialByte<true>(text.data(), text.size()) == text.size();
}

}  // namespace

SAJWriter::SAJWriter(QX::OBinaryChannel& channel, bool pretty, int indentation)
    : channel_(channel), indentation_(0), pretty_(pretty) {
    // Only pretty output uses the indentation, so a compact writer accepts any value, negative
    // included, and keeps 0.
    if (pretty) {
        if (indentation < 0) {
            QX_THROW(QX::IllegalArgumentException, Source,
                     "Invalid indentation: the indentation must not be negative.");
        }
        indentation_ = static_cast<unsigned int>(indentation);
    }
}

// Nothing is written here: a complete document has been handed over already, an incomplete one is dropped.
SAJWriter::~SAJWriter() = default;

void SAJWriter::PushLevel(bool object) {
    // The first InlineLevels levels live as bits of levelKinds_, with 1 for an object; deeper
    // levels go to deepLevelKinds_.
    if (depth_ < InlineLevels) {
        const std::uint64_t bit = std::uint64_t(1) << depth_;
        levelKinds_ = object ? (levelKinds_ | bit) : (levelKinds_ & ~bit);
    } else {
        deepLevelKinds_.push_back(object);
    }
    ++depth_;
}

void SAJWriter::PopLevel() noexcept {
    --depth_;
    // After the decrement, depth_ is the index of the level being closed; only levels from
    // InlineLevels up have an entry in the vector.
    if (depth_ >= InlineLevels) {
        deepLevelKinds_.pop_back();
    }
}

void SAJWriter::BeginValue() {
    // Only one value is allowed at top level; EndValue sets complete_ once that value ends.
    if (depth_ == 0) {
        if (complete_) {
            ThrowMisuse("Invalid JSON writer use: the document already holds its top-level value.", __LINE__);
        }
        return;
    }
    // Inside an object, WriteName has already written the comma and newline, so nothing more is
    // written here.
    if (IsObjectAt(depth_ - 1)) {
        if (!nameWritten_) {
            ThrowMisuse("Invalid JSON writer use: a value in an object needs a member name first.", __LINE__);
        }
        return;
    }
    if (!first_) {
        Append(',');
    }
    if (pretty_) {
        NewLine(depth_);
    }
}

void SAJWriter::EndValue() {
    if (depth_ == 0) {
        // Setting complete_ here makes BeginValue refuse a second top-level value.
        complete_ = true;
        FlushBuffer();
        return;
    }
    // Inside a container the next value gets a comma, and in an object it needs a new name.
    first_ = false;
    nameWritten_ = false;
}

void SAJWriter::StartContainer(bool object) {
    // BeginValue runs before PushLevel, so its checks and separator belong to the enclosing level.
    BeginValue();
    PushLevel(object);
    Append(object ? '{' : '[');
    first_ = true;
    nameWritten_ = false;
}

void SAJWriter::EndContainer(bool object) {
    // Refuses a close when nothing is open or when the innermost level is of the other kind, for
    // example WriteEndArray right after WriteStartObject.
    if (depth_ == 0 || IsObjectAt(depth_ - 1) != object) {
        ThrowMisuse(object ? "Invalid JSON writer use: end of an object without its start."
                           : "Invalid JSON writer use: end of an array without its start.",
                    __LINE__);
    }
    if (nameWritten_) {
        ThrowMisuse("Invalid JSON writer use: a member name must be followed by its value.", __LINE__);
    }
    // An empty container stays on one line as {} or []; otherwise the close goes on its own line
    // at the parent's indentation.
    if (pretty_ && !first_) {
        NewLine(depth_ - 1);
    }
    Append(object ? '}' : ']');
    PopLevel();
    // The closed container counts as one value of its parent, so EndValue, after PopLevel, resets
    // the parent's first_ and nameWritten_.
    EndValue();
}

void SAJWriter::WriteName(std::string_view name, bool trusted) {
    // The commonest case first: compact output inside an object, a name of 8 to 16 bytes of plain ASCII
    // (most member names), checked and copied as two words that may overlap.
    if (!pretty_ && !nameWritten_ && depth_ != 0 && depth_ <= InlineLevels &&
        ((levelKinds_ >> (depth_ - 1)) & 1u) != 0 && name.size() - 8 <= 8 && used_ + 20 <= BufferSize) {
        const std::size_t size = name.size();
        // Two 8-byte windows cover the whole name; for size 10 they are bytes 0 to 7 and bytes 2
        // to 9. Plain ASCII needs no UTF-8 check.
        if ((Detail::SpecialByteMarks<true>(name.data()) |
             Detail::SpecialByteMarks<true>(name.data() + size - 8)) == 0) {
            char* out = buffer_ + used_;
            if (!first_) {
                *out++ = ',';
            }
            *out++ = '"';
            std::memcpy(out, name.data(), 8);
            std::memcpy(out + size - 8, name.data() + size - 8, 8);
            out += size;
            *out++ = '"';
            *out++ = ':';
            used_ = static_cast<unsigned int>(out - buffer_);
            nameWritten_ = true;
            return;
        }
    }
    if (depth_ == 0 || !IsObjectAt(depth_ - 1)) {
        ThrowMisuse("Invalid JSON writer use: a member name is only allowed directly inside an object.",
                    __LINE__);
    }
    if (nameWritten_) {
        ThrowMisuse("Invalid JSON writer use: a member name must be followed by its value.", __LINE__);
    }
    const bool plain = IsPlainAscii(name);
    // Plain ASCII is valid UTF-8 anyway, and trusted names, passed by WriteTree, skip the check.
    if (!trusted && !plain && !QX::IsValidUTF8(name.data(), name.size())) {
        ThrowMisuse("Invalid JSON writer use: the member name is not valid UTF-8.", __LINE__);
    }
    if (!first_) {
        Append(',');
    }
    nameWritten_ = true;
    // Pretty output always takes the general path below, after its newline and indentation.
    if (pretty_) {
        NewLine(depth_);
    } else if (plain && name.size() + 4 <= BufferSize - used_) {
        // The usual case, a short name that needs no escapes, as one copy: "name":
        char* out = buffer_ + used_;
        *out++ = '"';
        CopyShort(out, name.data(), name.size());
        out += name.size();
        *out++ = '"';
        *out++ = ':';
        used_ = static_cast<unsigned int>(out - buffer_);
        return;
    }
    // WriteString adds the quotes and escapes; pretty output puts a space after the colon.
    WriteString(name);
    if (pretty_) {
        Append(": ", 2);
    } else {
        Append(':');
    }
}

void SAJWriter::WriteStartObject() {
    StartContainer(true);
}

void SAJWriter::WriteEndObject() {
    EndContainer(true);
}

void SAJWriter::WriteStartArray() {
    StartContainer(false);
}

void SAJWriter::WriteEndArray() {
    EndContainer(false);
}

void SAJWriter::WriteStartArrayMember(MemberName name) {
    WriteName(name.GetView(), false);
    StartContainer(false);
}

void SAJWriter::WriteStartObjectMember(MemberName name) {
    WriteName(name.GetView(), false);
    StartContainer(true);
}

void SAJWriter::WriteMemberName(MemberName name) {
    WriteName(name.GetView(), false);
}

void SAJWriter::WriteMember(MemberName name, const QX::UniString& value) {
    WriteName(name.GetView(), false);
    Write(value);
}

void SAJWriter::WriteMember(MemberName name, unsigned int value) {
    WriteName(name.GetView(), false);
    Write(value);
}

void SAJWriter::WriteMember(MemberName name, std::uint64_t value) {
    WriteName(name.GetView(), false);
    Write(value);
}

void SAJWriter::WriteMember(MemberName name, bool value) {
    WriteName(name.GetView(), false);
    Write(value);
}

void SAJWriter::WriteMember(MemberName name, const QX::Ref<Value, QX::Counter>& value) {
    // The null check comes before WriteName, so a null reference throws without writing the name
    // or changing the writer's state.
    if (value.IsNull()) {
        ThrowMisuse("Invalid JSON writer use: the value reference is null.", __LINE__);
    }
    WriteName(name.GetView(), false);
    WriteTree(*value);
}

void SAJWriter::Write(bool value) {
    BeginValue();
    if (value) {
        Append("true", 4);
    } else {
        Append("false", 5);
    }
    EndValue();
}

void SAJWriter::Write(const QX::UniString& value) {
    BeginValue();
    WriteString(value.ToStringView());
    EndValue();
}

void SAJWriter::Write(unsigned int value) {
    BeginValue();
    WriteUnsigned(value);
    EndValue();
}

void SAJWriter::Write(std::uint64_t value) {
    BeginValue();
    WriteUnsigned(value);
    EndValue();
}

void SAJWriter::Write(const QX::Ref<Value, QX::Counter>& value) {
    if (value.IsNull()) {
        ThrowMisuse("Invalid JSON writer use: the value reference is null.", __LINE__);
    }
    // There is no BeginValue here, because the containers and scalars WriteTree writes each run
    // BeginValue and EndValue themselves.
    WriteTree(*value);
}

void SAJWriter::WriteNull() {
    BeginValue();
    Append("null", 4);
    EndValue();
}

void SAJWriter::Flush() {
    // Buffered text goes out first, then the channel flushes its own; an incomplete document is
    // written as far as it goes.
    FlushBuffer();
    channel_.Flush();
}

void SAJWriter::WriteTree(const Value& root) {
    // An explicit stack instead of recursion: a tree at the nesting limit is written on a small stack.
    struct Frame {
        const Value* container;
        // Index of the next item or member to write in this container.
        std::uint32_t next;
    };
    std::vector<Frame> frames;
    auto open = [&](const Value& value) {
        switch (value.GetType()) {
            case Value::ArrayType:
                StartContainer(false);
                frames.push_back(Frame{&value, 0});
                break;
            case Value::ObjectType:
                StartContainer(true);
                frames.push_back(Frame{&value, 0});
                break;
            default:
                WriteScalar(value);
                break;
        }
    };
    open(root);
    while (!frames.empty()) {
        // `frame` is not used after `open`, which may push onto `frames` and move its elements.
        Frame& frame = frames.back();
        if (frame.container->GetType() == Value::ArrayType) {
            const auto& array = static_cast<const ArrayValue&>(*frame.container);
            if (frame.next == TreeAccess::GetSize(array)) {
                frames.pop_back();
                EndContainer(false);
                continue;
            }
            open(*TreeAccess::GetItem(array, frame.next++));
        } else {
            const auto& object = static_cast<const ObjectValue&>(*frame.container);
            if (frame.next == TreeAccess::GetSize(object)) {
                frames.pop_back();
                EndContainer(true);
                continue;
            }
            const TreeAccess::Member& member = TreeAccess::GetMember(object, frame.next++);
            // Names from the tree are passed as trusted, so their UTF-8 check is skipped.
            WriteName(std::string_view(member.name, member.nameSize), true);
            open(TreeAccess::GetValue(member));
        }
    }
}

void SAJWriter::WriteScalar(const Value& value) {
    switch (value.GetType()) {
        case Value::BoolType:
            Write(static_cast<const BoolValue&>(value).Get());
            return;
        case Value::StringType:
            BeginValue();
            WriteString(static_cast<const StringValue&>(value).GetView());
            EndValue();
            return;
        case Value::NumberType:
            break;
        // Any kind not named above is written as null.
        default:
            WriteNull();
            return;
    }
    const auto& number = static_cast<const NumberValue&>(value);
    BeginValue();
    char digits[32];
    std::to_chars_result written{};
    switch (TreeAccess::GetRepresentation(number)) {
        case TreeAccess::Representation::Signed:
            written = std::to_chars(digits, digits + sizeof digits, TreeAccess::GetSigned(number));
            break;
        case TreeAccess::Representation::Unsigned:
            written = std::to_chars(digits, digits + sizeof digits, TreeAccess::GetUnsigned(number));
            break;
        case TreeAccess::Representation::Double: {
            // to_chars gives the shortest text that reads back to the same double, so 100.0 comes
            // out as "100" and -0.0 as "-0". Appending ".0" turns them into "100.0" and "-0.0",
            // which read back as doubles.
            written = std::to_chars(digits, digits + sizeof digits, TreeAccess::GetDouble(number));
            // A whole double ("1.0" reads as 1) keeps a fraction, so that it reads back as a double.
            if (std::string_view(digits, static_cast<std::size_t>(written.ptr - digits))
                    .find_first_of(".e") == std::string_view::npos) {
                *written.ptr++ = '.';
                *written.ptr++ = '0';
            }
            break;
        }
    }
    Append(digits, static_cast<std::size_t>(written.ptr - digits));
    EndValue();
}

void SAJWriter::WriteUnsigned(std::uint64_t value) {
    // 20 characters hold 18446744073709551615, the largest std::uint64_t.
    char digits[20];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    Append(digits, static_cast<std::size_t>(written.ptr - digits));
}

void SAJWriter::WriteString(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    Append('"');
    std::size_t start = 0;
    for (;;) {
        // Each pass copies the run up to the next byte that needs escaping in one Append, then
        // writes that byte's escape; "a\nb" becomes a, \n and b between the quotes.
        const std::size_t i = start + FindEscape(text.substr(start));
        Append(text.data() + start, i - start);
        if (i == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const char escape = EscapeTable[byte];
        if (escape == 'u') {
            const char sequence[6] = {'\\', 'u', '0', '0', Hex[byte >> 4], Hex[byte & 0xF]};
            Append(sequence, sizeof sequence);
        } else {
            const char sequence[2] = {'\\', escape};
            Append(sequence, sizeof sequence);
        }
        start = i + 1;
    }
    Append('"');
}

void SAJWriter::NewLine(unsigned int depth) {
    Append('\n');
    // The indentation is depth times indentation_, written in chunks no longer than Spaces; depth
    // 3 with indentation 4 gives 12 spaces.
    std::size_t count = std::size_t(depth) * indentation_;
    while (count != 0) {
        const std::size_t chunk = std::min(count, sizeof Spaces - 1);
        Append(Spaces, chunk);
        count -= chunk;
    }
}

void SAJWriter::AppendLarge(const char* data, std::size_t size) {
    FlushBuffer();
    // After the flush the buffer is empty, so a piece shorter than BufferSize is kept there to be
    // joined with later output.
    if (size < BufferSize) {
        std::memcpy(buffer_, data, size);
        used_ = static_cast<unsigned int>(size);
        return;
    }
    while (size != 0) {
        // WriteFast takes an unsigned int size, so larger pieces go out in parts of at most
        // UINT_MAX bytes.
        const std::size_t chunk = std::min<std::size_t>(size, UINT_MAX);
        channel_.WriteFast(data, static_cast<unsigned int>(chunk));
        data += chunk;
        size -= chunk;
    }
}

void SAJWriter::FlushBuffer() {
    if (used_ != 0) {
        const unsigned int used = used_;
        // used_ is zeroed before the write, so if WriteFast throws, a later flush does not write
        // the same bytes again.
        used_ = 0;
        channel_.WriteFast(buffer_, used);
    }
}

}  // namespace JSON
