#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <typeinfo>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/Server/Communication/Messages/Detail/ContentTypeMatch.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

constexpr const char* kSource = "Server/Communication/Messages/MessageCodecFactory";

// The key of one extension kind in the codec's format, built and interned once, with a small cache of the
// extensions found for it. Threads share the cache without locks: each slot is guarded by a sequence
// number that is odd while the slot is written, and a reader takes a slot only when the number was even
// and unchanged around its reads. Extensions live as long as the process, so a cached one stays valid.
class DispatchKey final {
public:
    DispatchKey(const std::type_info& kind, const QX::UniString& format)
        : text_(BuildMessageExtensionKey(kind, format.GetUTF8())),
          key_(Varnhold::Common::ExtensionManager::GetInstance().FindKey(text_.ToStringView())) {}
    DispatchKey(const DispatchKey&) = delete;
    DispatchKey& operator=(const DispatchKey&) = delete;

    Varnhold::Common::Extension* Find(const Message& message) const noexcept {
        const std::type_info& type = typeid(message);
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % SlotCount];
        const std::uint32_t before = slot.sequence.load(std::memory_order_acquire);
        if ((before & 1) == 0) {
            const std::type_info* cachedType = slot.type.load(std::memory_order_relaxed);
            Varnhold::Common::Extension* cached = slot.extension.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (cachedType == &type && slot.sequence.load(std::memory_order_relaxed) == before) {
                return cached;
            }
        }
        return FindAndCache(message, slot, before);
    }

private:
    static constexpr std::size_t SlotCount = 32;
    struct Slot {
        std::atomic<std::uint32_t> sequence{0};
        std::atomic<const std::type_info*> type{nullptr};
        std::atomic<Varnhold::Common::Extension*> extension{nullptr};
    };

    // Out of line, so that a call that finds its class in the cache saves and restores no registers.
    [[gnu::noinline]] Varnhold::Common::Extension* FindAndCache(const Message& message, Slot& slot,
                                                                std::uint32_t before) const noexcept {
        const std::type_info& type = typeid(message);
        Varnhold::Common::Extension* extension = Lookup(message);
        std::uint32_t expected = before & ~std::uint32_t(1);
        if (extension != nullptr &&
            slot.sequence.compare_exchange_strong(expected, expected + 1, std::memory_order_acquire)) {
            slot.type.store(&type, std::memory_order_relaxed);
            slot.extension.store(extension, std::memory_order_relaxed);
            slot.sequence.store(expected + 2, std::memory_order_release);
        }
        return extension;
    }

    Varnhold::Common::Extension* Lookup(const Message& message) const noexcept {
        if (key_.IsValid()) {
            return message.FindExtension(key_);
        }
        // No registration used the key when the codec was made; one may have been made since.
        return message.FindExtension(
            Varnhold::Common::ExtensionManager::GetInstance().FindKey(text_.ToStringView()));
    }

    QX::UniString text_;
    Varnhold::Common::ExtensionKey key_;
    mutable Slot slots_[SlotCount];
};

[[noreturn]] void ThrowNotFound(const char* text, const Message& message, unsigned int line) {
    throw MessageCodecException(QX::UniString::Printf(text, typeid(message).name()), kSource, line);
}

}  // namespace

// The codec behind MessageCodecFactory. Its three keys are built once, so a call costs two hash probes
// without allocating, formatting or locking. Extensions live as long as the process, so a call uses the
// registered extension directly instead of taking a counted reference to it: a shared count would be a
// contended cache line when threads share a codec.
class MessageCodecImpl final : public MessageCodec {
public:
    explicit MessageCodecImpl(const QX::UniString& format)
        : format_(CheckFormat(format)),
          contentTypeKey_(typeid(MessageContentTypeExtension), format_),
          encoderKey_(typeid(MessageEncoderExtension), format_),
          decoderKey_(typeid(MessageDecoderExtension), format_) {}
    ~MessageCodecImpl() override = default;

    using MessageCodec::Decode;
    using MessageCodec::Encode;

    QX::UniString GetContentType(const Message& message) const override {
        return ContentTypeExtension(message).GetContentType();
    }

    bool HasContentType(const Message& message, std::string_view contentType) const {
        const MessageContentTypeExtension& extension = ContentTypeExtension(message);
        const std::string_view view = extension.GetContentTypeView();
        return view.empty() ? extension.GetContentType().ToStringView() == contentType : view == contentType;
    }

    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        auto* extension = encoderKey_.Find(message);
        if (extension == nullptr) {
            ThrowNotFound("Failed to encode message: '%s': message encoder extension is not found.", message,
                          __LINE__);
        }
        static_cast<const MessageEncoderExtension*>(extension)->Encode(channel, message);
    }

    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        auto* extension = decoderKey_.Find(message);
        if (extension == nullptr) {
            ThrowNotFound("Failed to decode message: '%s': message decoder extension is not found.", message,
                          __LINE__);
        }
        static_cast<const MessageDecoderExtension*>(extension)->Decode(channel, message);
    }

private:
    const MessageContentTypeExtension& ContentTypeExtension(const Message& message) const {
        auto* extension = contentTypeKey_.Find(message);
        if (extension == nullptr) {
            ThrowNotFound(
                "Failed to get content type of message: '%s': message content type extension is not found.",
                message, __LINE__);
        }
        return *static_cast<const MessageContentTypeExtension*>(extension);
    }

    static const QX::UniString& CheckFormat(const QX::UniString& format) {
        if (format.IsEmpty()) {
            QX_THROW(QX::IllegalArgumentException, kSource, "Invalid format: format is empty.");
        }
        return format;
    }

    QX::UniString format_;
    DispatchKey contentTypeKey_;
    DispatchKey encoderKey_;
    DispatchKey decoderKey_;
};

bool Detail::HasContentType(const MessageCodec& codec, const Message& message, std::string_view contentType) {
    if (typeid(codec) == typeid(MessageCodecImpl)) {
        return static_cast<const MessageCodecImpl&>(codec).HasContentType(message, contentType);
    }
    return codec.GetContentType(message).ToStringView() == contentType;
}

QX::Ref<MessageCodec, QX::AtomicCounter> MessageCodecFactory::CreateCodec(const QX::UniString& format) {
    return QX::Ref<MessageCodec, QX::AtomicCounter>(QX::MakeRef<MessageCodecImpl, QX::AtomicCounter>(format));
}

QX::Ref<MessageCodec, QX::AtomicCounter> MessageCodecFactory::CreateCodec(const MessageFormat& format) {
    return CreateCodec(format.GetId());
}

}  // namespace Varnhold::Server::Communication::Messages
