/*
 * Implements the out-of-line members of MultipartPart and MultipartMessage. A part checks that its
 * content type is not empty whenever one is given, at construction or through SetContentType. The
 * default constructor is the only way to get a part with an empty type. A part lends its own byte
 * buffer to two private channel classes: a reader with its own position, which starts at zero each
 * time one is requested, and a writer that appends. MultipartMessage replaces its parts by copying
 * them first and then swapping, so a copy that throws leaves the old parts in place.
 */
#include "varnhold-messages/Server/Communication/Messages/MultipartPart.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

constexpr const char* Source = "Server/Communication/Messages/MultipartPart";

// Returns its argument so that it can run inside a member initializer; it throws before
// contentType_ is built.
const QX::UniString& CheckContentType(const QX::UniString& contentType) {
    if (contentType.IsEmpty()) {
        QX_THROW(QX::IllegalArgumentException, Source, "Invalid content type: type is empty.");
    }
    return contentType;
}

// Checks through the const overload and only then hands back an rvalue, so nothing has been moved
// when it throws and the caller's text stays as given.
QX::UniString&& CheckContentType(QX::UniString&& contentType) {
    CheckContentType(static_cast<const QX::UniString&>(contentType));
    return std::move(contentType);
}

// Keeps its own position, so every channel made by GetContentInputChannel reads from byte 0 and no
// read consumes the part.
class MultipartPartContentIBinaryChannel final : public QX::IBinaryChannel {
public:
    explicit MultipartPartContentIBinaryChannel(const Varnhold::Commons::DataBuffer<unsigned char>& content)
        : content_(&content) {}

    using QX::IBinaryChannel::Read;
    // The third argument is ignored. Example: 10 bytes of content, position 8 and size 5 give
    // count = min(5, 2) = 2 and position 10; the next Read then returns 0.
    unsigned int Read(char* buffer, unsigned int size, int) override {
        if (buffer == nullptr) {
            QX_THROW(QX::IllegalArgumentException, Source, "Invalid output buffer: buffer is null.");
        }
        if (size == 0) {
            QX_THROW(QX::IllegalArgumentException, Source, "Invalid output buffer size: size is 0.");
        }
        CheckOpen();
        // Uses >= rather than == so that content which shrank below the position returns 0 instead
        // of making the unsigned subtraction below wrap.
        if (position_ >= content_->GetSize()) {
            return 0;
        }
        const unsigned int count = std::min(size, content_->GetSize() - position_);
        std::memcpy(buffer, content_->GetData() + position_, count);
        position_ += count;
        return count;
    }
    unsigned int Available() override {
        CheckOpen();
        // Guarded for the same reason as Read: a shrunk buffer would otherwise make the
        // subtraction wrap.
        return position_ < content_->GetSize() ? content_->GetSize() - position_ : 0;
    }
    // There is no reopening; every later Read or Available throws.
    void Close() override { closed_ = true; }

private:
    void CheckOpen() const {
        if (closed_) {
            QX_THROW(QX::IOException, Source, "Multipart part content binary input channel is closed.");
        }
    }

    // Reads the buffer live, so bytes appended after the channel was made are visible to later
    // reads.
    const Varnhold::Commons::DataBuffer<unsigned char>* content_;  // the part's, borrowed
    unsigned int position_ = 0;
    bool closed_ = false;
};

// Nothing is buffered here; each Write goes straight into the part's content, which is why Flush
// only checks that the channel is open.
class MultipartPartContentOBinaryChannel final : public QX::OBinaryChannel {
public:
    explicit MultipartPartContentOBinaryChannel(Varnhold::Commons::DataBuffer<unsigned char>& content)
        : content_(&content) {}

    void Write(const char* buffer, unsigned int size) override {
        if (buffer == nullptr) {
            QX_THROW(QX::IllegalArgumentException, Source, "Invalid input buffer: buffer is null.");
        }
        if (size == 0) {
            QX_THROW(QX::IllegalArgumentException, Source, "Invalid input buffer size: size is 0.");
        }
        CheckOpen();
        // Grows the part's buffer with every write; the channel itself sets no limit.
        content_->Append(reinterpret_cast<const unsigned char*>(buffer), size);
    }
    void Flush() override { CheckOpen(); }
    void Close() override { closed_ = true; }

private:
    void CheckOpen() const {
        if (closed_) {
            QX_THROW(QX::IOException, Source, "Multipart part content binary output channel is closed.");
        }
    }

    Varnhold::Commons::DataBuffer<unsigned char>* content_;  // the part's, borrowed
    bool closed_ = false;
};

}  // namespace

MultipartPart::MultipartPart() = default;
MultipartPart::MultipartPart(const QX::UniString& contentType)
    : contentType_(CheckContentType(contentType)) {}
MultipartPart::MultipartPart(const QX::UniString& contentType,
                             const Varnhold::Commons::DataBuffer<unsigned char>& content)
    : contentType_(CheckContentType(contentType)), content_(content) {}
MultipartPart::MultipartPart(QX::UniString&& contentType)
    : contentType_(CheckContentType(std::move(contentType))) {}
MultipartPart::MultipartPart(QX::UniString&& contentType,
                             Varnhold::Commons::DataBuffer<unsigned char>&& content)
    : contentType_(CheckContentType(std::move(contentType))), content_(std::move(content)) {}
MultipartPart::MultipartPart(const MultipartPart& other) = default;
MultipartPart::MultipartPart(MultipartPart&& other) noexcept = default;
MultipartPart& MultipartPart::operator=(const MultipartPart& other) = default;
MultipartPart& MultipartPart::operator=(MultipartPart&& other) noexcept = default;
MultipartPart::~MultipartPart() = default;

// The check runs before the assignment, so on failure the old type is kept.
void MultipartPart::SetContentType(const QX::UniString& contentType) {
    contentType_ = CheckContentType(contentType);
}

// The content is not checked; any bytes, including none, are accepted.
void MultipartPart::SetContent(const Varnhold::Commons::DataBuffer<unsigned char>& content) {
    content_ = content;
}

QX::Ref<QX::IBinaryChannel, QX::AtomicCounter> MultipartPart::GetContentInputChannel() const {
    return QX::MakeRef<MultipartPartContentIBinaryChannel, QX::AtomicCounter>(content_);
}

QX::Ref<QX::OBinaryChannel, QX::AtomicCounter> MultipartPart::GetContentOutputChannel() {
    return QX::MakeRef<MultipartPartContentOBinaryChannel, QX::AtomicCounter>(content_);
}

// The identity test skips the byte comparison when a part is compared with itself.
bool MultipartPart::operator==(const MultipartPart& other) const {
    return this == &other || (contentType_ == other.contentType_ && content_ == other.content_);
}

MultipartMessage::MultipartMessage() = default;
MultipartMessage::MultipartMessage(const Parts& parts) : parts_(parts) {}
MultipartMessage::MultipartMessage(const MultipartMessage& other) = default;
MultipartMessage& MultipartMessage::operator=(const MultipartMessage& other) {
    Message::operator=(other);
    SetParts(other.parts_);
    return *this;
}
MultipartMessage::~MultipartMessage() = default;

// Copies into a local first, so a throwing copy leaves parts_ unchanged; the swap does not throw,
// and self-assignment is also handled.
void MultipartMessage::SetParts(const Parts& parts) {
    Parts copy(parts);
    parts_.Swap(copy);
}

// Exchanges only the parts list; whatever the Message base holds stays with each object.
void MultipartMessage::Swap(MultipartMessage& other) noexcept {
    parts_.Swap(other.parts_);
}

}  // namespace Varnhold::Server::Communication::Messages
