// Helpers shared by the binary message tests: payloads that show misplaced blocks, the size prefix, and
// channels and a content that report how they were used.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/QX/UnsupportedOperationException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageIBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageOBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions.h"

namespace BinaryMessageTest {

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using ContentRef = QX::Ref<BinaryMessageContent, QX::Counter>;

// Bytes that differ from block to block, so that a block written twice or out of order shows.
inline std::string Payload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 8192) & 0xFF);
    }
    return bytes;
}

// Compares bytes without printing large payloads: reports the sizes and the first difference.
inline testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (mismatch.first == actual.end() && mismatch.second == expected.end()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size()
           << " were expected; first difference at offset " << (mismatch.first - actual.begin());
}

inline std::string SizePrefix(unsigned int size) {
    const char bytes[] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return std::string(bytes, 4);
}

// An input channel without a window that answers at most the next of `pieces` bytes per call (cycling),
// so that every read goes through the primitive and may come back short. Counts the closes it receives.
class PieceIBinaryChannel final : public QX::IBinaryChannel {
public:
    explicit PieceIBinaryChannel(std::string bytes, std::vector<unsigned int> pieces = {})
        : bytes_(std::move(bytes)), pieces_(std::move(pieces)) {}

    using QX::IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        unsigned int count = std::min<std::size_t>(size, bytes_.size() - position_);
        if (!pieces_.empty()) {
            count = std::min(count, pieces_[calls_++ % pieces_.size()]);
        }
        bytes_.copy(buffer, count, position_);
        position_ += count;
        return count;
    }
    unsigned int Available() override { return static_cast<unsigned int>(bytes_.size() - position_); }
    void Close() override { ++closes_; }

    std::size_t GetPosition() const { return position_; }
    int GetCloses() const { return closes_; }

private:
    std::string bytes_;
    std::vector<unsigned int> pieces_;
    std::size_t position_ = 0;
    std::size_t calls_ = 0;
    int closes_ = 0;
};

// An output channel that keeps what it receives and counts flushes and closes.
class RecordingOBinaryChannel final : public QX::OBinaryChannel {
public:
    void Write(const char* buffer, unsigned int size) override { bytes.append(buffer, size); }
    void Flush() override { ++flushes; }
    void Close() override { ++closes; }

    std::string bytes;
    int flushes = 0;
    int closes = 0;
};

// A readable and writable content that must not be touched: any channel request fails, and the sizes it
// is given are counted.
class UntouchableContent final : public BinaryMessageContent {
public:
    QX::OBinaryChannel& GetContentOutputChannel() override {
        QX_THROW(QX::UnsupportedOperationException, "Tests/Messages", "Output channel requested.");
    }
    QX::IBinaryChannel& GetContentInputChannel() override {
        QX_THROW(QX::UnsupportedOperationException, "Tests/Messages", "Input channel requested.");
    }
    void SetContentSize(unsigned int) override { ++sizesSet; }
    unsigned int GetContentSize() const override { return 0; }
    bool IsWritable() const override { return true; }
    bool IsReadable() const override { return true; }

    int sizesSet = 0;
};

inline constexpr const char* Exceeds = "Content written exceeds content size.";

}  // namespace BinaryMessageTest
