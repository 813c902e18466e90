#include "BinaryStreams.h"

#include <vector>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageIBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageOBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace VarnholdMsg {
namespace {

namespace Messages = Varnhold::Server::Communication::Messages;

constexpr const char* Source = "tools/varnhold-msg/BinaryStreams";
constexpr unsigned int BlockSize = 64 * 1024;

// Passes every write on to the target and counts it on the progress line. The content that the bytes
// belong to, when given, tells the total once the codec has announced it; when framing, the announced size
// goes to the target first, as the payload's size prefix.
class CountingOBinaryChannel final : public QX::OBinaryChannel {
public:
    CountingOBinaryChannel(QX::OBinaryChannel& target, Progress& progress, bool framing = false)
        : target_(target), progress_(progress), framing_(framing) {}

    void SetSizeSource(const Messages::BinaryMessageContent* content) noexcept { sizeSource_ = content; }

    void Write(const char* buffer, unsigned int size) override {
        if (sizeSource_ != nullptr) {
            Announce();
        }
        target_.Write(buffer, size);
        progress_.Advance(size);
    }

    // Announces the size if no byte has done so yet (an empty payload writes none).
    void Finish() {
        if (sizeSource_ != nullptr) {
            Announce();
        }
    }
    void Flush() override { target_.Flush(); }
    // The target belongs to the caller, who closes it.
    void Close() override { target_.Flush(); }

private:
    void Announce() {
        const unsigned int size = sizeSource_->GetContentSize();
        sizeSource_ = nullptr;
        progress_.SetTotal(size);
        if (framing_) {
            const char prefix[] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                                   static_cast<char>(size >> 8), static_cast<char>(size)};
            target_.Write(prefix, sizeof prefix);
        }
    }

    QX::OBinaryChannel& target_;
    Progress& progress_;
    const bool framing_;
    const Messages::BinaryMessageContent* sizeSource_ = nullptr;
};

const Messages::MessageCodec& GetBinaryCodec() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    return *codec;
}

// Decodes one payload of `input` into `output` (framed again when `framing`) and refuses bytes after it.
void DecodeInto(QX::IBinaryChannel& input, QX::OBinaryChannel& output, Progress& progress, bool framing) {
    CountingOBinaryChannel counted(output, progress, framing);
    const auto content = QX::MakeRef<Messages::BinaryMessageOBinaryChannelContent, QX::Counter>(counted);
    counted.SetSizeSource(content.Get());
    Messages::BinaryMessage message(content);
    GetBinaryCodec().Decode(input, message);

    unsigned long long left = 0;
    std::vector<char> block(BlockSize);
    while (const unsigned int count = input.Read(block.data(), BlockSize, 0)) {
        left += count;
    }
    if (left != 0) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to decode payload: %u %s left over after the message.", left,
                                  left == 1 ? "byte is" : "bytes are"),
            Source, __LINE__);
    }
    counted.Finish();
}

}  // namespace

void BinaryStreams::Decode(QX::IBinaryChannel& input, QX::OBinaryChannel& output, Progress& progress) {
    DecodeInto(input, output, progress, false);
}

void BinaryStreams::Reframe(QX::IBinaryChannel& input, QX::OBinaryChannel& output, Progress& progress) {
    DecodeInto(input, output, progress, true);
}

void BinaryStreams::Encode(QX::IBinaryChannel& input, unsigned int size, QX::OBinaryChannel& output,
                           Progress& progress) {
    progress.SetTotal(4ull + size);
    CountingOBinaryChannel counted(output, progress);
    const Messages::BinaryMessage message(
        QX::MakeRef<Messages::BinaryMessageIBinaryChannelContent, QX::Counter>(input, size));
    GetBinaryCodec().Encode(counted, message);
}

}  // namespace VarnholdMsg
