/*
 * Builds a flat compact object in buffer_: each Write calls Name, which checks room for the name,
 * the value and the closing brace, then appends "{" or "," and the quoted name; the Write then
 * appends the value. Every refusal sets failed_, after which Name and Finish refuse too, so the
 * channel gets the whole object or nothing.
 */
#include "varnhold-messages/JSON/CompactObjectWriter.h"

#include <charconv>
#include <cstring>

#include "varnhold-messages/JSON/Detail/TextScan.h"

namespace JSON {

bool CompactObjectWriter::Name(std::string_view name, std::size_t room) noexcept {
    // {"name": or ,"name": and the value, with the closing brace.
    if (failed_ || name.size() + room + 5 > Capacity - used_ ||
        Detail::FindSpecialByte<true>(name.data(), name.size()) != name.size()) {
        // The 5 bytes are the brace or comma, two quotes, the colon and the closing brace; the
        // name "error-code" (10 bytes) with a 20-byte number, for example, needs 35 free bytes.
        failed_ = true;
        return false;
    }
    char* out = buffer_ + used_;
    *out++ = used_ == 0 ? '{' : ',';
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    *out++ = ':';
    used_ = static_cast<std::size_t>(out - buffer_);
    return true;
}

void CompactObjectWriter::Write(std::string_view name, bool value) noexcept {
    if (Name(name, 5)) {
        std::memcpy(buffer_ + used_, value ? "true" : "false", value ? 4 : 5);
        used_ += value ? 4 : 5;
    }
}

void CompactObjectWriter::Write(std::string_view name, std::uint64_t value) noexcept {
    if (Name(name, 20)) {
        used_ =
            static_cast<std::size_t>(std::to_chars(buffer_ + used_, buffer_ + Capacity, value).ptr - buffer_);
    }
}

void CompactObjectWriter::Write(std::string_view name, std::string_view text) noexcept {
    // A text with a byte that JSON escapes is SAJWriter's to write.
    if (Detail::FindSpecialByte<false>(text.data(), text.size()) != text.size()) {
        failed_ = true;
        return;
    }
    if (Name(name, text.size() + 2)) {
        char* out = buffer_ + used_;
        *out++ = '"';
        std::memcpy(out, text.data(), text.size());
        out += text.size();
        *out++ = '"';
        used_ = static_cast<std::size_t>(out - buffer_);
    }
}

bool CompactObjectWriter::Finish(QX::OBinaryChannel& channel) {
    // With no member written there is no opening brace to close, so an empty object is refused.
    if (failed_ || used_ == 0) {
        return false;
    }
    buffer_[used_++] = '}';  // Name kept room for it
    channel.WriteFast(buffer_, static_cast<unsigned int>(used_));
    return true;
}

}  // namespace JSON
