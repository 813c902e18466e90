// JSON::CompactObjectWriter: writes a flat object {"name":value,"name":value} in compact form into a
// buffer of its own and hands it to the channel in one write, for the small documents of the commonest
// messages, without the state checks and the calls of SAJWriter.
//
// It takes member names of ASCII and texts that JSON writes as they are (no quote, backslash or control
// character), true and false, and unsigned integers: the bytes are then exactly those that SAJWriter writes
// in compact form for the same members. Finish answers false, having written nothing, when a name or a text
// needed more, or the document outgrew the buffer; the caller then writes the document with SAJWriter.
//
//   JSON::CompactObjectWriter writer;
//   writer.Write("error-message", text);
//   writer.Write("error-code", code);
//   if (!writer.Finish(channel)) {
//       ...  // write it with SAJWriter
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/OBinaryChannel.h"

namespace JSON {

class VARNHOLD_EXPORT CompactObjectWriter final {
public:
    // The largest document it makes.
    static constexpr std::size_t Capacity = 1024;

    CompactObjectWriter() noexcept = default;
    CompactObjectWriter(const CompactObjectWriter&) = delete;
    CompactObjectWriter& operator=(const CompactObjectWriter&) = delete;

    void Write(std::string_view name, bool value) noexcept;
    void Write(std::string_view name, std::uint64_t value) noexcept;
    void Write(std::string_view name, unsigned int value) noexcept {
        Write(name, static_cast<std::uint64_t>(value));
    }
    // `text` is valid UTF-8, as a QX::UniString holds it.
    void Write(std::string_view name, std::string_view text) noexcept;
    // Writes the document to `channel` and answers true, or answers false having written nothing. Throws
    // what the channel throws.
    [[nodiscard]] bool Finish(QX::OBinaryChannel& channel);

private:
    // Appends "name": after the comma that separates it from the member before; false when it does not fit
    // with `room` more bytes or the name needs escapes.
    bool Name(std::string_view name, std::size_t room) noexcept;

    char buffer_[Capacity];
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace JSON
