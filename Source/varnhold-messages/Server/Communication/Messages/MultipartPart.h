// MultipartPart: one part of a multipart message: the encoded bytes of one message and that message's
// content type, so that the receiver can check what a part holds before decoding it.
//
// Channels over the part read its content from the start (each one independently) or append to it; a
// channel refers to the part's own buffer and must not outlive the part.
//
//   auto part = QX::MakeRef<MultipartPart,
//   QX::Counter>(QX::UniString("application/vnd.kolvenmark.varnhold.boolean+binary"));
//   codec->Encode(part->GetContentOutputChannel(), BooleanMessage(true));
#pragma once

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MultipartPart final {
public:
    // Empty content type and content; nothing is checked.
    MultipartPart();
    // QX::IllegalArgumentException (-50) "Invalid content type: type is empty." for an empty content type.
    explicit MultipartPart(const QX::UniString& contentType);
    MultipartPart(const QX::UniString& contentType,
                  const Varnhold::Commons::DataBuffer<unsigned char>& content);
    // As above, taking over the text and the bytes instead of copying them; on failure they are left as
    // given.
    explicit MultipartPart(QX::UniString&& contentType);
    MultipartPart(QX::UniString&& contentType, Varnhold::Commons::DataBuffer<unsigned char>&& content);
    MultipartPart(const MultipartPart& other);
    MultipartPart(MultipartPart&& other) noexcept;
    MultipartPart& operator=(const MultipartPart& other);
    MultipartPart& operator=(MultipartPart&& other) noexcept;
    ~MultipartPart();

    const QX::UniString& GetContentType() const noexcept { return contentType_; }
    // QX::IllegalArgumentException (-50) "Invalid content type: type is empty."; the part is then unchanged.
    void SetContentType(const QX::UniString& contentType);
    Varnhold::Commons::DataBuffer<unsigned char>& GetContent() noexcept { return content_; }
    const Varnhold::Commons::DataBuffer<unsigned char>& GetContent() const noexcept { return content_; }
    void SetContent(const Varnhold::Commons::DataBuffer<unsigned char>& content);

    // A new reader positioned at the start of the content. Reads raise QX::IllegalArgumentException (-50)
    // "Invalid output buffer: buffer is null." / "Invalid output buffer size: size is 0.", and after Close
    // QX::IOException (-7003) "Multipart part content binary input channel is closed.", checked in that
    // order.
    QX::Ref<QX::IBinaryChannel, QX::AtomicCounter> GetContentInputChannel() const;
    // A new writer that appends to the content, without a size limit. Writes raise
    // QX::IllegalArgumentException (-50) "Invalid input buffer: buffer is null." / "Invalid input buffer
    // size: size is 0.", and after Close QX::IOException (-7003) "Multipart part content binary output
    // channel is closed.".
    QX::Ref<QX::OBinaryChannel, QX::AtomicCounter> GetContentOutputChannel();

    // True for the same object, or equal content types and equal contents.
    bool operator==(const MultipartPart& other) const;

private:
    QX::UniString contentType_;
    Varnhold::Commons::DataBuffer<unsigned char> content_;
};

}  // namespace Varnhold::Server::Communication::Messages
