/*
 * Draws the terminal progress line. The constructor decides once whether the descriptor is a
 * terminal. Advance counts bytes and calls Draw only when the start delay has passed and the
 * redraw interval allows it. Finish, which the destructor also runs, erases a shown line and turns
 * drawing off for good. Output goes through WriteText as raw write calls, and write failures are
 * dropped.
 */
#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace VarnholdMsg {
namespace {

// Carriage return, then erase to the end of the line.
constexpr char ClearLine[] = "\r\x1b[K";

// write may take only part of the text, hence the loop. An error or a zero count ends the loop
// without a retry, so a broken terminal stops the drawing, not the transfer.
void WriteText(int descriptor, const char* text, std::size_t size) noexcept {
    while (size != 0) {
        const ssize_t count = ::write(descriptor, text, size);
        if (count <= 0) {
            return;
        }
        text += count;
        size -= static_cast<std::size_t>(count);
    }
}

}  // namespace

Progress::Progress(int descriptor, unsigned long long total)
    : descriptor_(descriptor),
      enabled_(::isatty(descriptor) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

Progress::~Progress() {
    Finish();
}

void Progress::Advance(unsigned long long count) noexcept {
    done_ += count;
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Before the first draw only StartDelay applies; once the line is shown, the time since the
    // last draw must reach RedrawInterval.
    if (now - start_ < StartDelay || (shown_ && now - lastDraw_ < RedrawInterval)) {
        return;
    }
    lastDraw_ = now;
    Draw();
}

void Progress::Finish() noexcept {
    if (shown_) {
        WriteText(descriptor_, ClearLine, sizeof ClearLine - 1);
        shown_ = false;
    }
    enabled_ = false;
}

void Progress::Draw() noexcept {
    char line[160];
    int size = 0;
    if (total_ != 0) {
        // done is capped at total_, so the line never passes 100%; 150 of 600 bytes shows 25%.
        const unsigned long long done = done_ < total_ ? done_ : total_;
        size = std::snprintf(line, sizeof line, "%svarnhold-msg: %llu / %llu bytes (%llu%%)", ClearLine, done,
                             total_, done * 100 / total_);
    } else {
        size = std::snprintf(line, sizeof line, "%svarnhold-msg: %llu bytes", ClearLine, done_);
    }
    if (size > 0) {
        // snprintf returns the untruncated length, so a longer text writes only the 159 stored
        // characters.
        WriteText(descriptor_, line, static_cast<std::size_t>(size) < sizeof line ? size : sizeof line - 1);
        shown_ = true;
    }
}

}  // namespace VarnholdMsg
