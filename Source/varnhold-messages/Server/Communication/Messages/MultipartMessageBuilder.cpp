#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"

#include <algorithm>
#include <cstddef>

#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/Server/Communication/Messages/Detail/ContentTypeMatch.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"

namespace Varnhold::Server::Communication::Messages {
namespace {
// A builder keeps its encoding storage between messages only up to this size, so that one large message
// does not make it hold that much memory for the rest of its life.
constexpr std::size_t RetainedScratchSize = 64 * 1024;
}  // namespace

MultipartMessageBuilder::MultipartMessageBuilder(const MessageCodec& codec) : codec_(codec) {}
MultipartMessageBuilder::~MultipartMessageBuilder() = default;

MultipartMessageBuilder& MultipartMessageBuilder::AppendMessage(const Message& message) {
    QX::UniString contentType = codec_.GetContentType(message);
    // The message is encoded into storage the builder reuses, so the part's content is allocated once at
    // its final size instead of growing with each write of the encoder.
    if (scratch_ == nullptr) {
        scratch_ = std::make_unique<QX::MemoryOBinaryChannel>();
    }
    QX::MemoryOBinaryChannel& scratch = *scratch_;
    scratch.Clear();
    codec_.Encode(scratch, message);
    Varnhold::Commons::DataBuffer<unsigned char> content;
    const auto* data = reinterpret_cast<const unsigned char*>(scratch.GetData());
    std::size_t remaining = scratch.GetSize();
    content.Reserve(static_cast<unsigned int>(std::min<std::size_t>(remaining, 0xFFFFFFFFu)));
    // A content past 4 GiB makes the buffer raise its own error, as when the encoder writes to it directly.
    while (remaining != 0) {
        const auto chunk = static_cast<unsigned int>(std::min<std::size_t>(remaining, 0xFFFFFFFFu));
        content.Append(data, chunk);
        data += chunk;
        remaining -= chunk;
    }
    if (scratch.GetSize() > RetainedScratchSize) {
        scratch_.reset();
    }
    message_.GetParts().Append(
        QX::MakeRef<MultipartPart, QX::Counter>(std::move(contentType), std::move(content)));
    return *this;
}

MultipartMessage MultipartMessageBuilder::Build() {
    MultipartMessage built;
    built.Swap(message_);
    return built;
}

namespace {
constexpr const char* kDecoderSource = "Server/Communication/Messages/MultipartMessageDecoder";

const MultipartPart& PartAt(const MultipartMessage& message, unsigned int index) {
    const auto& part = message.GetParts()[index];
    if (part.IsNull()) {
        QX::ThrowNullReference(kDecoderSource);
    }
    return *part;
}

// Decodes from the part's bytes in place; a memory channel lets the decoder read through its window.
void DecodeContent(const MessageCodec& codec, const MultipartPart& part, Message& target) {
    const auto& content = part.GetContent();
    QX::MemoryIBinaryChannel input(content.GetData(), content.GetSize());
    codec.Decode(input, target);
}
}  // namespace

MultipartMessageDecoder::MultipartMessageDecoder(const MessageCodec& codec) : codec_(codec) {}
MultipartMessageDecoder::~MultipartMessageDecoder() = default;

void MultipartMessageDecoder::DecodePart(const MultipartMessage& message, unsigned int index,
                                         Message& target) {
    if (index >= message.GetParts().GetSize()) {
        QX_THROW(MessageCodecException, kDecoderSource,
                 "Failed to decode multipart message part: the specified part not found.");
    }
    const MultipartPart& part = PartAt(message, index);
    if (!Detail::HasContentType(codec_, target, part.GetContentType().ToStringView())) {
        QX_THROW(MessageCodecException, kDecoderSource,
                 "Failed to decode multipart message part: content type missmatch.");
    }
    DecodeContent(codec_, part, target);
}

void MultipartMessageDecoder::Decode(const MultipartMessage& message,
                                     std::initializer_list<Message*> targets) {
    QX::PagedArray<Message*, 8> list;
    for (Message* target : targets) {
        list.Append(target);
    }
    DecodeImpl(message, std::move(list));
}

void MultipartMessageDecoder::Decode(const MultipartMessage& message,
                                     const QX::PagedArray<Message*, 8>& targets) {
    DecodeImpl(message, targets);
}

void MultipartMessageDecoder::DecodeImpl(const MultipartMessage& message,
                                         QX::PagedArray<Message*, 8> targets) {
    if (message.GetParts().GetSize() != targets.GetSize()) {
        QX_THROW(MessageCodecException, kDecoderSource,
                 "Failed to decode multipart message: message and part count missmatch.");
    }
    for (unsigned int i = 0; i < targets.GetSize(); ++i) {
        const MultipartPart& part = PartAt(message, i);
        Message& target = *targets[i];
        if (!Detail::HasContentType(codec_, target, part.GetContentType().ToStringView())) {
            QX_THROW(MessageCodecException, kDecoderSource,
                     "Failed to decode multipart message: content type missmatch.");
        }
        DecodeContent(codec_, part, target);
    }
}

}  // namespace Varnhold::Server::Communication::Messages
