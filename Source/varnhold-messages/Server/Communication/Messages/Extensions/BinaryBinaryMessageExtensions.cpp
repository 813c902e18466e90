#include "varnhold-messages/Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions.h"

#include <algorithm>

#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"

namespace Varnhold::Server::Communication::Messages::Extensions {
namespace {

constexpr const char* Source = "Server/Communication/Messages/Extensions/BinaryBinaryMessageExtensions";
constexpr unsigned int BlockSize = 8192;
// Bytes already in memory are written in blocks this large: a copy of this size streams past the caches,
// where many 1 MiB copies would each read their target in first.
constexpr unsigned int InPlaceBlockSize = 64 * 1024 * 1024;

// Copies up to `total` bytes from `input` to `output`; answers how many arrived before `input` ended.
// Bytes that the input holds in its window go to the output without the intermediate block.
unsigned int CopyBlocks(QX::IBinaryChannel& input, QX::OBinaryChannel& output, unsigned int total) {
    char block[BlockSize];
    unsigned int copied = 0;
    while (copied < total) {
        const std::string_view window = input.GetWindow();
        if (!window.empty()) {
            const auto count =
                static_cast<unsigned int>(std::min<std::size_t>(window.size(), total - copied));
            output.Write(window.data(), count);
            input.ConsumeWindow(count);
            copied += count;
            continue;
        }
        const unsigned int count = input.Read(block, std::min(total - copied, BlockSize), 0);
        if (count == 0) {
            break;
        }
        output.Write(block, count);
        copied += count;
    }
    return copied;
}

QX::Ref<BinaryMessageContent, QX::Counter> ContentOf(const Message& message) {
    const auto& content = static_cast<const BinaryMessage&>(message).GetContent();
    if (content.IsNull()) {
        QX::ThrowNullReference(Source);
    }
    return content;
}

}  // namespace

void BinaryBinaryMessageEncoderExtension::Encode(QX::OBinaryChannel& channel, const Message& message) const {
    QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
    const auto content = ContentOf(message);
    if (!content->IsReadable()) {
        QX_THROW(MessageCodecException, Source,
                 "Failed to encode binary message content: content is not readable.");
    }
    const unsigned int size = content->GetContentSize();
    if (size == 0) {
        output.Write(0u);
        return;
    }
    QX::IBinaryChannel& input = content->GetContentInputChannel();
    const unsigned int available = input.Available();
    if (available != QX::IBinaryChannel::UnknownAvailable && available < size) {
        throw QX::IOException(
            QX::UniString::Printf(
                "Failed to encode binary message content: the content holds %u bytes, fewer "
                "than its size of %u bytes; nothing was written.",
                available, size),
            Source, __LINE__);
    }
    output.Write(size);
    unsigned int copied = 0;
    if (auto* buffer = dynamic_cast<BinaryMessageByteBufferContent*>(content.Get())) {
        // The bytes are in memory already: write them from where they are, in blocks of bounded size, instead
        // of copying them through the content's input channel (BM_Stream64MiB/binary/ours: 18.6 instead of
        // 20.4 ms, medians of interleaved runs). Either way the same bytes are written.
        while (copied < size) {
            const std::string_view bytes = buffer->ReadInPlace(std::min(size - copied, InPlaceBlockSize));
            if (bytes.empty()) {
                break;
            }
            channel.Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
            copied += static_cast<unsigned int>(bytes.size());
        }
    } else {
        copied = CopyBlocks(input, channel, size);
    }
    if (copied < size) {
        throw QX::IOException(
            QX::UniString::Printf(
                "Failed to encode binary message content: the content ended after %u of its %u "
                "bytes; the size and the bytes until then were written.",
                copied, size),
            Source, __LINE__);
    }
}

void BinaryBinaryMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
    const auto content = ContentOf(message);
    if (!content->IsWritable()) {
        QX_THROW(MessageCodecException, Source,
                 "Failed to encode binary message content: content is not writable.");
    }
    const unsigned int size = input.ReadUInt32();
    if (size == 0) {
        return;
    }
    unsigned int copied;
    if (auto* buffer = dynamic_cast<BinaryMessageByteBufferContent*>(content.Get())) {
        // A buffer sized to the announced size up front would let four bytes of input claim 4 GiB.
        copied = buffer->ReceiveFrom(channel, size);
    } else {
        content->SetContentSize(size);
        copied = CopyBlocks(channel, content->GetContentOutputChannel(), size);
    }
    if (copied < size) {
        throw QX::IOException(
            QX::UniString::Printf(
                "Failed to decode binary message: the input ended after %u of %u payload bytes; "
                "the content holds the bytes that arrived.",
                copied, size),
            Source, __LINE__);
    }
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
