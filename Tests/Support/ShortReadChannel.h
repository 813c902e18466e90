// TestSupport::ShortReadChannel: an input channel that hands out its bytes in short blocks, as sockets and
// pipes do, so that every reader is exercised on partial reads.
//
// Each call of the primitive Read answers at most the next block size of the list (used in turn). In
// windowed mode the channel exposes each block as its window before handing it out, as buffered channels
// do, so readers meet windows that hold only part of a value. A repeating channel (Repeating) starts
// over once its bytes are handed out and never ends, for readers that must stop on a limit of their own.
//
//   TestSupport::ShortReadChannel input(bytes, {1, 2, 3, 7});
//   auto endless = TestSupport::ShortReadChannel::Repeating(" ", 1 << 20);
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "varnhold-messages/QX/IBinaryChannel.h"

namespace TestSupport {

class ShortReadChannel final : public QX::IBinaryChannel {
public:
    ShortReadChannel(std::string bytes, std::vector<unsigned int> blocks, bool windowed = false)
        : bytes_(std::move(bytes)), blocks_(std::move(blocks)), windowed_(windowed) {}

    // Hands out `bytes` over and over in blocks of at most `block`, without a window.
    static ShortReadChannel Repeating(std::string bytes, unsigned int block) {
        return ShortReadChannel(std::move(bytes), {block}, false, true);
    }

    using IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        if (windowed_) {
            if (GetWindow().empty() && position_ < bytes_.size()) {
                const std::size_t block = std::min<std::size_t>(NextBlock(), bytes_.size() - position_);
                SetWindow(bytes_.data() + position_, bytes_.data() + position_ + block);
                position_ += block;
            }
            const std::size_t count = std::min<std::size_t>(GetWindow().size(), size);
            if (count != 0) {
                std::memcpy(buffer, GetWindow().data(), count);
                ConsumeWindow(count);
            }
            return static_cast<unsigned int>(count);
        }
        if (repeating_ && position_ == bytes_.size()) {
            position_ = 0;
        }
        const std::size_t count = std::min<std::size_t>({size, NextBlock(), bytes_.size() - position_});
        if (count != 0) {
            std::memcpy(buffer, bytes_.data() + position_, count);
            position_ += count;
        }
        return static_cast<unsigned int>(count);
    }
    unsigned int Available() override { return UnknownAvailable; }
    void Close() override {
        position_ = bytes_.size();
        SetWindow(nullptr, nullptr);
    }

    // Bytes handed out so far.
    std::size_t GetPosition() const noexcept { return position_ - GetWindow().size(); }

private:
    ShortReadChannel(std::string bytes, std::vector<unsigned int> blocks, bool windowed, bool repeating)
        : bytes_(std::move(bytes)), blocks_(std::move(blocks)), windowed_(windowed), repeating_(repeating) {}

    std::size_t NextBlock() noexcept { return blocks_[nextBlock_++ % blocks_.size()]; }

    std::string bytes_;
    std::vector<unsigned int> blocks_;
    bool windowed_;
    bool repeating_ = false;
    std::size_t position_ = 0;
    std::size_t nextBlock_ = 0;
};

}  // namespace TestSupport
