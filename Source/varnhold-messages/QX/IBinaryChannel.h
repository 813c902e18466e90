// QX::IBinaryChannel: a stream of bytes to read from.
//
// A channel implements one primitive, Read(buffer, size, mode), which answers up to `size` bytes and 0 at
// the end of input. The exact read Read(buffer, size, ReadAll) is built on it and raises QX::IOException
// when the input ends early. A channel that keeps its bytes in memory may expose them as a window
// (SetWindow); exact reads are then served from the window inline, without a virtual call, and readers
// may look at the window directly. A channel's own Read must consume the same window.
//
// Derived classes that override one Read overload hide the other: add `using IBinaryChannel::Read;`.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "varnhold-messages/QX/Export.h"

namespace QX {

class VARNHOLD_EXPORT IBinaryChannel {
public:
    enum ReadAllModeSelector { ReadAll };
    // What Available answers when a channel cannot tell how many bytes are still to come.
    static constexpr unsigned int UnknownAvailable = 0xFFFFFFFFu;

    IBinaryChannel(const IBinaryChannel&) = delete;
    IBinaryChannel& operator=(const IBinaryChannel&) = delete;
    virtual ~IBinaryChannel();

    // Reads up to `size` bytes into `buffer`; answers how many, 0 at the end of input. `mode` is 0.
    virtual unsigned int Read(char* buffer, unsigned int size, int mode) = 0;
    // Reads exactly `size` bytes through the primitive Read. Throws QX::IOException (-7003) when the input
    // ends first; the bytes read until then are in `buffer` and consumed.
    virtual void Read(char* buffer, unsigned int size, ReadAllModeSelector mode);
    // The number of bytes still to come, or UnknownAvailable.
    virtual unsigned int Available() = 0;
    virtual void Close() = 0;

    // Exact read with an inline fast path over the window; same contract as Read(..., ReadAll).
    void ReadExact(char* buffer, unsigned int size) {
        if (size <= static_cast<std::size_t>(windowEnd_ - windowCursor_)) {
            if (size != 0) {
                std::memcpy(buffer, windowCursor_, size);
                windowCursor_ += size;
            }
            return;
        }
        Read(buffer, size, ReadAll);
    }
    // Reads up to `size` bytes, from the window when it holds any; 0 at the end of input.
    unsigned int ReadSome(char* buffer, unsigned int size) {
        const std::size_t held = static_cast<std::size_t>(windowEnd_ - windowCursor_);
        if (held != 0) {
            const unsigned int count = size < held ? size : static_cast<unsigned int>(held);
            std::memcpy(buffer, windowCursor_, count);
            windowCursor_ += count;
            return count;
        }
        return size == 0 ? 0 : Read(buffer, size, 0);
    }
    // Raises QX::IOException (-7003) "Unexpected end of input: <expected> bytes expected, <received>
    // received.".
    [[noreturn]] static void ThrowEndOfInput(unsigned int expected, unsigned int received);

    // The bytes of the window that have not been consumed yet (empty when the channel has none).
    std::string_view GetWindow() const noexcept {
        return std::string_view(windowCursor_, static_cast<std::size_t>(windowEnd_ - windowCursor_));
    }
    // Consumes `size` bytes of the window; `size` must not exceed GetWindow().size().
    void ConsumeWindow(std::size_t size) noexcept { windowCursor_ += size; }

protected:
    IBinaryChannel() noexcept = default;
    void SetWindow(const char* begin, const char* end) noexcept {
        windowCursor_ = begin;
        windowEnd_ = end;
    }
    const char* GetWindowCursor() const noexcept { return windowCursor_; }
    const char* GetWindowEnd() const noexcept { return windowEnd_; }

private:
    const char* windowCursor_ = nullptr;
    const char* windowEnd_ = nullptr;
};

}  // namespace QX
