// Progress: tells a person at a terminal how far a long transfer has come, on one line of standard error
// that is rewritten in place and cleared at the end.
//
// A transfer that ends within StartDelay shows nothing, and nothing is ever shown when the descriptor is
// not a terminal, so that scripts and logs see standard error only for failures. The line is redrawn at
// most once per RedrawInterval, so that counting each block costs no more than a clock read.
//
//   Progress progress(2, 4 + size);        // standard error; bytes expected in all
//   progress.Advance(count);               // after each block
//   progress.Finish();                     // clears the line (the destructor does too)
#pragma once

#include <chrono>

namespace VarnholdMsg {

class Progress final {
public:
    // How long a transfer runs before its progress is shown.
    static constexpr std::chrono::milliseconds StartDelay{1000};
    // The least time between two redraws of the line.
    static constexpr std::chrono::milliseconds RedrawInterval{200};

    // Reports on `descriptor` when it is a terminal. `total` is the number of bytes expected, 0 when it is
    // not known yet (the line then shows the bytes done alone).
    Progress(int descriptor, unsigned long long total);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Clears the line when it is shown.
    ~Progress();

    void SetTotal(unsigned long long total) noexcept { total_ = total; }
    // Counts `count` more bytes done and redraws the line when it is due. Never throws: a terminal that
    // cannot be written to must not fail the transfer.
    void Advance(unsigned long long count) noexcept;
    // Clears the line when it is shown; further advances show nothing.
    void Finish() noexcept;

private:
    void Draw() noexcept;

    int descriptor_;
    bool enabled_;
    bool shown_ = false;
    unsigned long long total_;
    unsigned long long done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace VarnholdMsg
