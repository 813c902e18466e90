// Fuzz target: the typed channels. The input holds a script of typed reads and the bytes they read:
//   byte 0       how the bytes are fed: from memory, or in short blocks with or without a window
//   byte 1       the length L of the script
//   L bytes      the script: each byte one read (ReadBool, ReadInt32, ReadUInt32, ReadUInt64, ReadString,
//                ReadBin of a few bytes, or a 32-bit count followed by ReadBin of that many bytes)
//   the rest     the bytes read
// The script runs until a read fails, which must be a QX::IOException. Every way of feeding the bytes gives
// the same values and the same failure, and the values written back with the output typed channel are
// exactly the bytes the reads consumed. Strings are read exactly when a plain reading of UTF-8 (RFC 3629)
// accepts their bytes, and the library's UTF-8 check agrees with that reading on the whole input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/QX/UniString.h"

namespace {

// What a script did: the values written back, one after the other, and how it ended.
struct Run {
    std::string written;
    std::string failure;
    // Bytes consumed before the failing read (all of them when nothing failed).
    std::size_t consumed = 0;

    bool operator==(const Run&) const = default;
};

constexpr const char* InvalidString = "Invalid string: the bytes are not valid UTF-8.";

// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    struct Form {
        unsigned char first;
        unsigned char last;
        std::size_t length;
        std::uint32_t least;
    };
    static constexpr Form Forms[] = {
        {0x00, 0x7F, 1, 0}, {0xC2, 0xDF, 2, 0x80}, {0xE0, 0xEF, 3, 0x800}, {0xF0, 0xF4, 4, 0x10000}};
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const Form* form = std::find_if(std::begin(Forms), std::end(Forms),
                                        [&](const Form& f) { return lead >= f.first && lead <= f.last; });
        if (form == std::end(Forms) || text.size() - i < form->length) {
            return false;
        }
        // The lead byte keeps the bits below its length marker.
        std::uint32_t point = lead & (0x7Fu >> (form->length == 1 ? 0 : form->length));
        for (std::size_t k = 1; k < form->length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        if (point < form->least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += form->length;
    }
    return true;
}

const std::vector<std::vector<unsigned int>> Blocks = {{1}, {2}, {3}, {1, 7}, {5, 1, 64}, {4096}};

Run Execute(std::string_view script, QX::IBinaryChannel& channel,
            const std::function<std::size_t()>& position) {
    Run run;
    QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
    QX::MemoryOBinaryChannel sink;
    QX::OChannelX output(sink, QX::GetNetworkByteOrderOProtocolX());
    try {
        for (const char step : script) {
            const auto code = static_cast<unsigned char>(step);
            switch (code % 7) {
                case 0:
                    output.Write(input.ReadBool());
                    break;
                case 1:
                    output.Write(input.ReadInt32());
                    break;
                case 2:
                    output.Write(input.ReadUInt32());
                    break;
                case 3:
                    output.Write(input.ReadUInt64());
                    break;
                case 4: {
                    const QX::UniString text = input.ReadString();
                    Fuzz::Require(IsUtf8(text.ToStringView()), "a string read is not UTF-8");
                    output.Write(text);
                    break;
                }
                case 5: {
                    char bytes[36];
                    const unsigned int count = code / 7;
                    input.ReadBin(bytes, count);
                    output.WriteBin(bytes, count);
                    break;
                }
                default: {
                    const unsigned int count = input.ReadUInt32();
                    output.Write(count);
                    std::string bytes = "left over";
                    input.ReadBin(bytes, count);
                    Fuzz::Require(bytes.size() == count, "ReadBin answered another size");
                    output.WriteBin(bytes.data(), count);
                    break;
                }
            }
            run.consumed = position();
            Fuzz::Require(sink.GetSize() == run.consumed, "the values written back are not the bytes read");
        }
    } catch (const QX::IOException& e) {
        run.failure = e.GetMessage().ToStdString();
    }
    // A failing read may have written back part of its value (a count before its bytes).
    run.written = sink.ToString().substr(0, run.consumed);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t scriptSize = std::min<std::size_t>(data[1], size - 2);
    const std::string_view script = input.substr(2, scriptSize);
    const std::string_view bytes = input.substr(2 + scriptSize);
    Fuzz::Require(QX::IsValidUTF8(input.data(), input.size()) == IsUtf8(input),
                  "the UTF-8 check disagrees with RFC 3629");

    QX::MemoryIBinaryChannel memory(bytes);
    const Run reference = Execute(script, memory, [&] { return memory.GetPosition(); });
    Fuzz::Require(bytes.substr(0, reference.consumed) == reference.written,
                  "the values written back are not the bytes read");
    if (reference.failure == InvalidString) {
        // Only strings are checked for UTF-8; the refused one follows the last value read.
        const std::string_view rest = bytes.substr(reference.consumed);
        const auto* count = reinterpret_cast<const unsigned char*>(rest.data());
        const std::size_t length =
            (std::size_t(count[0]) << 24) | (count[1] << 16) | (count[2] << 8) | count[3];
        Fuzz::Require(!IsUtf8(rest.substr(4, length)), "a string of valid UTF-8 is refused");
    }

    const std::vector<unsigned int>& blocks = Blocks[data[0] % Blocks.size()];
    const bool windowed = (data[0] / Blocks.size()) % 2 == 1;
    TestSupport::ShortReadChannel shortReads(std::string(bytes), blocks, windowed);
    const Run other = Execute(script, shortReads, [&] { return shortReads.GetPosition(); });
    Fuzz::Require(other == reference, "the way the bytes arrive changes what is read",
                  reference.failure + " | " + other.failure);
    return 0;
}
