#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"

#include <algorithm>
#include <cstddef>

#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/Server/Communication/Messages/Detail/FactoryCodec.h"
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
    // The part exists, with its content type checked, before anything is encoded; it joins the message only
    // once the encoding succeeded.
    const QX::Ref<MultipartPart, QX::Counter> part =
        QX::MakeRef<MultipartPart, QX::Counter>(codec_.GetContentType(message));
    if (Detail::IsFactoryCodec(codec_)) {
        EncodeIntoContent(message, part->GetContent());
    } else {
        codec_.Encode(part->GetContentOutputChannel(), message);
    }
    message_.GetParts().Append(part);
    return *this;
}

// The factory codec's encoding, the bytes that it would append to the empty `content` through the part's
// output channel. It is encoded into storage that the builder reuses, so the content is allocated once at
// its final size instead of growing with each write of the encoder, and no channel is allocated: in
// BM_Multipart10/binary/ours this takes the round trip from about 2.7 to 1.9 microseconds. The content is
// left empty when the encoding fails.
void MultipartMessageBuilder::EncodeIntoContent(const Message& message,
                                                Varnhold::Commons::DataBuffer<unsigned char>& content) {
    if (scratch_ == nullptr) {
        scratch_ = std::make_unique<QX::MemoryOBinaryChannel>();
    }
    QX::MemoryOBinaryChannel& scratch = *scratch_;
    scratch.Clear();
    // Gives up storage that grew large, also when the encoding fails.
    struct ReleaseIfLarge {
        std::unique_ptr<QX::MemoryOBinaryChannel>& scratch;
        ~ReleaseIfLarge() {
            if (scratch->GetSize() > RetainedScratchSize) {
                scratch.reset();
            }
        }
    } release{scratch_};
    codec_.Encode(scratch, message);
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
}

MultipartMessage MultipartMessageBuilder::Build() {
    MultipartMessage built;
    built.Swap(message_);
    return built;
}

namespace {
constexpr const char* DecoderSource = "Server/Communication/Messages/MultipartMessageDecoder";

const MultipartPart& PartAt(const MultipartMessage& message, unsigned int index) {
    const auto& part = message.GetParts()[index];
    if (part.IsNull()) {
        QX::ThrowNullReference(DecoderSource);
    }
    return *part;
}

// Lets the codec decode `target` from the part's input channel. A factory codec reads the same bytes through
// a memory channel instead, which serves the decoder's reads from its window without a virtual call or an
// allocation: in BM_Multipart10/binary/ours this saves about 0.5 of 3.2 microseconds (with parts built
// through their output channels).
void DecodeContent(const MessageCodec& codec, const MultipartPart& part, Message& target) {
    if (Detail::IsFactoryCodec(codec)) {
        const auto& content = part.GetContent();
        QX::MemoryIBinaryChannel input(content.GetData(), content.GetSize());
        codec.Decode(input, target);
    } else {
        codec.Decode(part.GetContentInputChannel(), target);
    }
}
// Whether the codec's content type for `target` is the part's.
bool HasContentType(const MessageCodec& codec, const Message& target, const MultipartPart& part) {
    return Detail::HasContentType(codec, target, part.GetContentType().ToStringView());
}
}  // namespace

MultipartMessageDecoder::MultipartMessageDecoder(const MessageCodec& codec) : codec_(codec) {}
MultipartMessageDecoder::~MultipartMessageDecoder() = default;

void MultipartMessageDecoder::DecodePart(const MultipartMessage& message, unsigned int index,
                                         Message& target) {
    if (index >= message.GetParts().GetSize()) {
        QX_THROW(MessageCodecException, DecoderSource,
                 "Failed to decode multipart message part: the specified part not found.");
    }
    const MultipartPart& part = PartAt(message, index);
    if (!HasContentType(codec_, target, part)) {
        QX_THROW(MessageCodecException, DecoderSource,
                 "Failed to decode multipart message part: content type missmatch.");
    }
    DecodeContent(codec_, part, target);
}

void MultipartMessageDecoder::Decode(const MultipartMessage& message,
                                     std::initializer_list<Message*> targets) {
    DecodeImpl(message, targets.begin(), targets.size());
}

void MultipartMessageDecoder::Decode(const MultipartMessage& message,
                                     const QX::PagedArray<Message*, 8>& targets) {
    DecodeImpl(message, targets.GetData(), targets.GetSize());
}

void MultipartMessageDecoder::DecodeImpl(const MultipartMessage& message, Message* const* targets,
                                         std::size_t count) {
    if (message.GetParts().GetSize() != count) {
        QX_THROW(MessageCodecException, DecoderSource,
                 "Failed to decode multipart message: message and part count missmatch.");
    }
    for (unsigned int i = 0; i < count; ++i) {
        const MultipartPart& part = PartAt(message, i);
        Message& target = *targets[i];
        if (!HasContentType(codec_, target, part)) {
            QX_THROW(MessageCodecException, DecoderSource,
                     "Failed to decode multipart message: content type missmatch.");
        }
        DecodeContent(codec_, part, target);
    }
}

}  // namespace Varnhold::Server::Communication::Messages
