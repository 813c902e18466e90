// QXTest::ShortReadChannel: an input channel that hands out its bytes in short blocks, as sockets and
// pipes do, so that every reader is exercised on partial reads.
//
// Each call of the primitive Read answers at most the next block size of the list (used in turn). In
// windowed mode the channel exposes each block as its window before handing it out, as buffered channels
// do, so readers meet windows that hold only part of a value.
//
//   QXTest::ShortReadChannel input(bytes, {1, 2, 3, 7});
//   for (const QXTest::InputCase& row : QXTest::InputCases()) { auto input = row.open(bytes); ... }
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QX/IBinaryChannel.h"
#include "QX/MemoryIBinaryChannel.h"

namespace QXTest {

// The block sizes in which protocol buffer tests feed their parsers.
inline const std::vector<std::vector<unsigned int>> kBlockPatterns = {
    {1}, {2}, {3}, {5}, {7}, {13}, {32}, {1024}, {1, 2, 3, 7},
};

class ShortReadChannel final : public QX::IBinaryChannel {
public:
    ShortReadChannel(std::string bytes, std::vector<unsigned int> blocks, bool windowed = false)
        : bytes_(std::move(bytes)), blocks_(std::move(blocks)), windowed_(windowed) {}

    using IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        if (windowed_ && GetWindow().empty() && position_ < bytes_.size()) {
            const std::size_t block = std::min<std::size_t>(NextBlock(), bytes_.size() - position_);
            SetWindow(bytes_.data() + position_, bytes_.data() + position_ + block);
            position_ += block;
        }
        if (windowed_) {
            const std::size_t count = std::min<std::size_t>(GetWindow().size(), size);
            if (count != 0) {
                std::memcpy(buffer, GetWindow().data(), count);
                ConsumeWindow(count);
            }
            return static_cast<unsigned int>(count);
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

private:
    std::size_t NextBlock() noexcept { return blocks_[nextBlock_++ % blocks_.size()]; }

    std::string bytes_;
    std::vector<unsigned int> blocks_;
    bool windowed_;
    std::size_t position_ = 0;
    std::size_t nextBlock_ = 0;
};

// One way of feeding bytes to a reader; `open` may borrow the bytes, so they must outlive the channel.
struct InputCase {
    std::string name;
    std::function<std::unique_ptr<QX::IBinaryChannel>(const std::string&)> open;
};

// Every kind of input: the memory channel serves exact reads from its window, the stand-ins through the
// primitive Read in short blocks, with and without a window.
inline std::vector<InputCase> InputCases() {
    std::vector<InputCase> cases;
    cases.push_back({"memory", [](const std::string& bytes) -> std::unique_ptr<QX::IBinaryChannel> {
                         return std::make_unique<QX::MemoryIBinaryChannel>(bytes);
                     }});
    for (const std::vector<unsigned int>& blocks : kBlockPatterns) {
        for (bool windowed : {false, true}) {
            std::string name = windowed ? "windowed blocks" : "blocks";
            for (unsigned int block : blocks) {
                name += " " + std::to_string(block);
            }
            cases.push_back(
                {name, [blocks, windowed](const std::string& bytes) -> std::unique_ptr<QX::IBinaryChannel> {
                     return std::make_unique<ShortReadChannel>(bytes, blocks, windowed);
                 }});
        }
    }
    return cases;
}

}  // namespace QXTest
