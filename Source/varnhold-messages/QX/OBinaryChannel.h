// QX::OBinaryChannel: a stream of bytes to write to.
//
// A channel implements one primitive, Write(buffer, size), which takes all `size` bytes or throws. A
// channel that collects bytes in memory may expose its free space as a window (SetWindow); WriteFast then
// copies small blocks into it inline, without a virtual call. A channel's own Write must account for what
// was put into the window first.
#pragma once

#include <cstddef>
#include <cstring>

#include "varnhold-messages/QX/Export.h"

namespace QX {

class VARNHOLD_EXPORT OBinaryChannel {
public:
    OBinaryChannel(const OBinaryChannel&) = delete;
    OBinaryChannel& operator=(const OBinaryChannel&) = delete;
    virtual ~OBinaryChannel();

    // Writes all `size` bytes of `buffer`, or throws.
    virtual void Write(const char* buffer, unsigned int size) = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;

    // Writes with an inline fast path into the window; `size` may be 0 (nothing is written then).
    void WriteFast(const char* buffer, unsigned int size) {
        if (size <= static_cast<std::size_t>(windowEnd_ - windowCursor_)) {
            if (size != 0) {
                std::memcpy(windowCursor_, buffer, size);
                windowCursor_ += size;
            }
            return;
        }
        Write(buffer, size);
    }

protected:
    OBinaryChannel() noexcept = default;
    void SetWindow(char* begin, char* end) noexcept {
        windowCursor_ = begin;
        windowEnd_ = end;
    }
    char* GetWindowCursor() const noexcept { return windowCursor_; }
    char* GetWindowEnd() const noexcept { return windowEnd_; }

private:
    char* windowCursor_ = nullptr;
    char* windowEnd_ = nullptr;
};

}  // namespace QX
