/*
 * Builds a multipart message by encoding messages one at a time into parts, and decodes such a
 * message back into messages the caller supplies. Each part carries the content type the codec
 * names for its message. Before decoding, that type is checked against the codec's type for the
 * target, so a part only reaches a target of a matching kind. The builder gathers parts in
 * message_ until Build hands them over.
 */
#include "Server/Communication/Messages/MultipartMessageBuilder.h"

#include "QX/NullReferenceException.h"
#include "Server/Communication/Messages/MessageCodecException.h"
#include "Server/Communication/Messages/MultipartMessageDecoder.h"

namespace Varnhold::Server::Communication::Messages {

MultipartMessageBuilder::MultipartMessageBuilder(const MessageCodec& codec) : codec_(codec) {}
MultipartMessageBuilder::~MultipartMessageBuilder() = default;

// Parts keep the order of the calls. The part is encoded before it is appended, so an encoding
// that throws adds no part.
MultipartMessageBuilder& MultipartMessageBuilder::AppendMessage(const Message& message) {
    auto part = QX::MakeRef<MultipartPart, QX::Counter>(codec_.GetContentType(message));
    codec_.Encode(part->GetContentOutputChannel(), message);
    message_.GetParts().Append(std::move(part));
    return *this;
}

// Swapping with a new message hands over the parts and leaves the builder empty, ready for the
// next message.
MultipartMessage MultipartMessageBuilder::Build() {
    MultipartMessage built;
    built.Swap(message_);
    return built;
}

namespace {
constexpr const char* kDecoderSource = "Server/Communication/Messages/MultipartMessageDecoder";

// Throws when the slot at index holds a null part, so callers get a reference they can use without
// a check.
const MultipartPart& PartAt(const MultipartMessage& message, unsigned int index) {
    const auto& part = message.GetParts()[index];
    if (part.IsNull()) {
        QX::ThrowNullReference(kDecoderSource);
    }
    return *part;
}
}  // namespace

MultipartMessageDecoder::MultipartMessageDecoder(const MessageCodec& codec) : codec_(codec) {}
MultipartMessageDecoder::~MultipartMessageDecoder() = default;

void MultipartMessageDecoder::DecodePart(const MultipartMessage& message, unsigned int index, Message& target) {
    // Checked before PartAt, so an index past the end is reported as a codec error.
    if (index >= message.GetParts().GetSize()) {
        QX_THROW(MessageCodecException, kDecoderSource,
                 "Failed to decode multipart message part: the specified part not found.");
    }
    const MultipartPart& part = PartAt(message, index);
    if (part.GetContentType() != codec_.GetContentType(target)) {
        QX_THROW(MessageCodecException, kDecoderSource, "Failed to decode multipart message part: content type missmatch.");
    }
    codec_.Decode(part.GetContentInputChannel(), target);
}

void MultipartMessageDecoder::Decode(const MultipartMessage& message, std::initializer_list<Message*> targets) {
    QX::PagedArray<Message*, 8> list;
    for (Message* target : targets) {
        list.Append(target);
    }
    DecodeImpl(message, std::move(list));
}

void MultipartMessageDecoder::Decode(const MultipartMessage& message, const QX::PagedArray<Message*, 8>& targets) {
    DecodeImpl(message, targets);
}

void MultipartMessageDecoder::DecodeImpl(const MultipartMessage& message, QX::PagedArray<Message*, 8> targets) {
    // Parts pair with targets by position, so the counts must match exactly. A mismatch at part i
    // throws after parts 0 to i-1 have already been decoded into their targets.
    if (message.GetParts().GetSize() != targets.GetSize()) {
        QX_THROW(MessageCodecException, kDecoderSource,
                 "Failed to decode multipart message: message and part count missmatch.");
    }
    for (unsigned int i = 0; i < targets.GetSize(); ++i) {
        const MultipartPart& part = PartAt(message, i);
        Message& target = *targets[i];
        if (part.GetContentType() != codec_.GetContentType(target)) {
            QX_THROW(MessageCodecException, kDecoderSource, "Failed to decode multipart message: content type missmatch.");
        }
        codec_.Decode(part.GetContentInputChannel(), target);
    }
}

}  // namespace Varnhold::Server::Communication::Messages
