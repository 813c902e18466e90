// The three binary message content sources and their private companion channels.
#include <algorithm>
#include <cstring>

#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/UnsupportedOperationException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageIBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageOBinaryChannelContent.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

// Each content passes its own tag with every exception it raises, so an error names the content
// class it came from rather than this shared file.
constexpr const char* ByteBufferSource = "Server/Communication/Messages/BinaryMessageByteBufferContent";
constexpr const char* InputSource = "Server/Communication/Messages/BinaryMessageIBinaryChannelContent";
constexpr const char* OutputSource = "Server/Communication/Messages/BinaryMessageOBinaryChannelContent";

// Builds the text from the operation's name, e.g. "Operation is not supported: 'SetContentSize'.".
// It takes the caller's line so the exception points at the rejecting method. Being noreturn lets
// the non-void channel getters that call it end without a return statement.
[[noreturn]] void ThrowNotSupported(const char* operation, const char* sourceTag, unsigned int line) {
    throw QX::UnsupportedOperationException(
        QX::UniString::Printf("Operation is not supported: '%s'.", operation), sourceTag, line);
}

// Shared by the byte buffer's Write and Read, so both always report the byte-buffer tag. The null
// check runs first, so a null buffer with size 0 is reported as a null buffer.
void CheckBuffer(const void* buffer, unsigned int size) {
    if (buffer == nullptr) {
        QX_THROW(QX::IllegalArgumentException, ByteBufferSource, "Invalid buffer: buffer is null.");
    }
    if (size == 0) {
        QX_THROW(QX::IllegalArgumentException, ByteBufferSource, "Invalid size: size is 0.");
    }
}

// Used by the byte buffer's Write and ReceiveFrom and by the forwarding output content's Write,
// each passing its own tag and line.
[[noreturn]] void ThrowExceedsSize(const char* sourceTag, unsigned int line) {
    throw QX::IOException("Content written exceeds content size.", sourceTag, line);
}

}  // namespace

BinaryMessageContent::~BinaryMessageContent() = default;

// One object is both the output and the input channel of a byte-buffer content. Writes and reads
// see the same buffer but keep separate positions.
class BinaryMessageByteBufferContentImpl final : public QX::OBinaryChannel, public QX::IBinaryChannel {
public:
    explicit BinaryMessageByteBufferContentImpl(const Varnhold::Commons::DataBuffer<unsigned char>& data)
        : data_(data) {}

    void Write(const char* buffer, unsigned int size) override {
        CheckBuffer(buffer, size);
        // The check runs before any copy, so a refused write leaves the bytes and the position as
        // they were. Example: a 10-byte buffer at write position 8 given 3 bytes needs 11 > 10, so
        // it throws.
        if (std::size_t(writePosition_) + size > data_.GetSize()) {
            ThrowExceedsSize(ByteBufferSource, __LINE__);
        }
        std::memcpy(data_.GetData() + writePosition_, buffer, size);
        writePosition_ += size;
    }
    void Flush() override {}

    using QX::IBinaryChannel::Read;
    // The third argument is ignored. The copy stops at what remains: a 10-byte buffer read at
    // position 6 with size 8 copies 4 and moves to 10, and the next read answers 0.
    unsigned int Read(char* buffer, unsigned int size, int) override {
        CheckBuffer(buffer, size);
        const unsigned int count = std::min(size, Remaining());
        if (count != 0) {
            std::memcpy(buffer, data_.GetData() + readPosition_, count);
            readPosition_ += count;
        }
        return count;
    }
    // Counts only what Read can still hand out, independent of how much has been written.
    unsigned int Available() override { return Remaining(); }
    void Close() override {}

    Varnhold::Commons::DataBuffer<unsigned char>& GetData() noexcept { return data_; }

    unsigned int ReceiveFrom(QX::IBinaryChannel& input, unsigned int size) {
        // Refuses a second payload once anything has been written; a request of size 0 passes this
        // check. The buffer is then cleared and refilled from `input`, and the write position is
        // set to the bytes actually received, so the content counts as filled up to its new size.
        if (writePosition_ != 0 && size != 0) {
            ThrowExceedsSize(ByteBufferSource, __LINE__);
        }
        data_.Clear();
        const unsigned int received = data_.AppendFrom(input, size);
        writePosition_ = received;
        return received;
    }

    std::string_view ReadInPlace(unsigned int maximum) noexcept {
        // Example: with 5 bytes left and a maximum of 16, it answers those 5 and the next call
        // answers an empty view.
        const unsigned int count = std::min(maximum, Remaining());
        const std::string_view bytes(reinterpret_cast<const char*>(data_.GetData()) + readPosition_, count);
        readPosition_ += count;
        return bytes;
    }

private:
    // The buffer may have shrunk below the read position.
    unsigned int Remaining() const noexcept {
        // Example: read position 8 after the buffer was resized to 4 yields 0 instead of a wrapped
        // unsigned difference.
        return readPosition_ < data_.GetSize() ? data_.GetSize() - readPosition_ : 0;
    }

    // Both positions start at 0 in every constructor, so content built from existing bytes reads
    // from its first byte.
    unsigned int writePosition_ = 0;
    unsigned int readPosition_ = 0;
    Varnhold::Commons::DataBuffer<unsigned char> data_;
};

// Passes an empty DataBuffer, so any nonzero Write throws until SetContentSize or SetData gives
// the buffer room.
BinaryMessageByteBufferContent::BinaryMessageByteBufferContent()
    : impl_(new BinaryMessageByteBufferContentImpl(Varnhold::Commons::DataBuffer<unsigned char>())) {}
BinaryMessageByteBufferContent::BinaryMessageByteBufferContent(
    const Varnhold::Commons::DataBuffer<unsigned char>& data)
    : impl_(new BinaryMessageByteBufferContentImpl(data)) {}
BinaryMessageByteBufferContent::~BinaryMessageByteBufferContent() {
    delete impl_;
}

// Both getters hand out the same impl object, seen through its two channel bases.
QX::OBinaryChannel& BinaryMessageByteBufferContent::GetContentOutputChannel() {
    return *impl_;
}
QX::IBinaryChannel& BinaryMessageByteBufferContent::GetContentInputChannel() {
    return *impl_;
}
void BinaryMessageByteBufferContent::SetContentSize(unsigned int size) {
    impl_->GetData().SetSize(size);
}
unsigned int BinaryMessageByteBufferContent::GetContentSize() const {
    return impl_->GetData().GetSize();
}
Varnhold::Commons::DataBuffer<unsigned char>& BinaryMessageByteBufferContent::GetData() {
    return impl_->GetData();
}
const Varnhold::Commons::DataBuffer<unsigned char>& BinaryMessageByteBufferContent::GetData() const {
    return impl_->GetData();
}
void BinaryMessageByteBufferContent::SetData(const Varnhold::Commons::DataBuffer<unsigned char>& data) {
    impl_->GetData() = data;
}
unsigned int BinaryMessageByteBufferContent::ReceiveFrom(QX::IBinaryChannel& input, unsigned int size) {
    return impl_->ReceiveFrom(input, size);
}
std::string_view BinaryMessageByteBufferContent::ReadInPlace(unsigned int maximum) {
    return impl_->ReadInPlace(maximum);
}

// Counts bytes against a fixed contentSize_ and never asks the borrowed source for more than is
// still owed. A source holding more than the payload is therefore left just after it.
class BinaryMessageIBinaryChannelContentImpl final : public QX::IBinaryChannel {
public:
    BinaryMessageIBinaryChannelContentImpl(QX::IBinaryChannel& source, unsigned int size)
        : source_(&source), contentSize_(size) {}

    using QX::IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        CheckOpen();
        // Example: size 100 with 90 already read and a request for 64 asks the source for 10. When
        // nothing is owed, the source is not touched at all.
        const unsigned int count = std::min(size, contentSize_ - bytesRead_);
        if (count == 0) {
            return 0;
        }
        // The source may answer fewer bytes than asked. Only what arrived is counted, so the rest
        // stays owed for later reads.
        const unsigned int received = source_->Read(buffer, count, 0);
        bytesRead_ += received;
        return received;
    }
    unsigned int Available() override {
        CheckOpen();
        return contentSize_ - bytesRead_;
    }
    // Marks only this wrapper as closed; the borrowed source stays open.
    void Close() override { closed_ = true; }

    unsigned int GetContentSize() const noexcept { return contentSize_; }

private:
    void CheckOpen() const {
        if (closed_) {
            QX_THROW(QX::IOException, InputSource, "Input channel is closed.");
        }
    }

    QX::IBinaryChannel* source_;  // borrowed
    unsigned int bytesRead_ = 0;
    unsigned int contentSize_;
    bool closed_ = false;
};

BinaryMessageIBinaryChannelContent::BinaryMessageIBinaryChannelContent(QX::IBinaryChannel& channel,
                                                                       unsigned int size)
    : impl_(new BinaryMessageIBinaryChannelContentImpl(channel, size)) {}
BinaryMessageIBinaryChannelContent::~BinaryMessageIBinaryChannelContent() {
    delete impl_;
}

// Always throws, in line with IsWritable answering false.
QX::OBinaryChannel& BinaryMessageIBinaryChannelContent::GetContentOutputChannel() {
    ThrowNotSupported("GetContentOutputChannel", InputSource, __LINE__);
}
QX::IBinaryChannel& BinaryMessageIBinaryChannelContent::GetContentInputChannel() {
    return *impl_;
}
void BinaryMessageIBinaryChannelContent::SetContentSize(unsigned int) {
    ThrowNotSupported("SetContentSize", InputSource, __LINE__);
}
unsigned int BinaryMessageIBinaryChannelContent::GetContentSize() const {
    return impl_->GetContentSize();
}

// Counts bytes against the limit set through SetContentSize and forwards each write either whole
// or not at all.
class BinaryMessageOBinaryChannelContentImpl final : public QX::OBinaryChannel {
public:
    explicit BinaryMessageOBinaryChannelContentImpl(QX::OBinaryChannel& target) : target_(&target) {}

    void Write(const char* buffer, unsigned int size) override {
        CheckOpen();
        // The check runs before target_ sees any byte. Example: with limit 100 and 96 written, a
        // write of 8 reaches 104 and throws. The limit is 0 until SetContentSize is called, so
        // every nonzero write fails before that.
        if (std::size_t(bytesWritten_) + size > contentSize_) {
            ThrowExceedsSize(OutputSource, __LINE__);
        }
        target_->Write(buffer, size);
        bytesWritten_ += size;
    }
    // Flush reaches the borrowed target, while Close below only marks this wrapper.
    void Flush() override {
        CheckOpen();
        target_->Flush();
    }
    void Close() override { closed_ = true; }

    // bytesWritten_ is not reset here. A limit set below what was already written refuses every
    // later nonzero write.
    void SetContentSize(unsigned int size) noexcept { contentSize_ = size; }
    unsigned int GetContentSize() const noexcept { return contentSize_; }

private:
    void CheckOpen() const {
        if (closed_) {
            QX_THROW(QX::IOException, OutputSource, "Output channel is closed.");
        }
    }

    QX::OBinaryChannel* target_;  // borrowed
    unsigned int bytesWritten_ = 0;
    unsigned int contentSize_ = 0;
    bool closed_ = false;
};

BinaryMessageOBinaryChannelContent::BinaryMessageOBinaryChannelContent(QX::OBinaryChannel& channel)
    : impl_(new BinaryMessageOBinaryChannelContentImpl(channel)) {}
BinaryMessageOBinaryChannelContent::~BinaryMessageOBinaryChannelContent() {
    delete impl_;
}

QX::OBinaryChannel& BinaryMessageOBinaryChannelContent::GetContentOutputChannel() {
    return *impl_;
}
// Always throws, in line with IsReadable answering false.
QX::IBinaryChannel& BinaryMessageOBinaryChannelContent::GetContentInputChannel() {
    ThrowNotSupported("GetContentInputChannel", OutputSource, __LINE__);
}
void BinaryMessageOBinaryChannelContent::SetContentSize(unsigned int size) {
    impl_->SetContentSize(size);
}
unsigned int BinaryMessageOBinaryChannelContent::GetContentSize() const {
    return impl_->GetContentSize();
}

}  // namespace Varnhold::Server::Communication::Messages
