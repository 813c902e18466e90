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
// registrations found for it, indexed by the address of the message class's type_info.
//
// Each slot holds one pointer to a registration record of the extension manager: a class and its
// extension together, made before the manager publishes it and never changed or freed afterwards. A
// reader therefore gets the class and the extension as the pair that was registered or does not use the
// slot at all; it cannot pair one class with another class's extension, whatever the processor reorders.
// Why this is correct under the C++ memory model, on weakly ordered processors as on x86:
// - The manager writes a record's fields before it stores the pointer to the record into its table with
//   a release store; its lookup loads that pointer with an acquire load. So the fields happen before
//   FindAndCache's reads of them and before its store into a slot.
// - FindAndCache stores the pointer into the slot with a release store; Find loads the slot with an
//   acquire load. By transitivity the record's fields happen before Find's reads of `type` and `extension`
//   through the pointer it loaded: a reader sees the complete record or a null slot.
// - Records live as long as the process (the manager is never destroyed), so a pointer read from a slot
//   stays valid whatever another thread stores into the slot later. Threads that race to fill a slot each
//   store a whole pointer and the last store wins; a reader that then finds another class's record sees
//   that `type` is not its class and looks the registry up itself.
// - Only registrations are cached, never their absence: a class registered after the codec was made (an
//   application may register at any time) is found on its first call.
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
        const Varnhold::Common::ExtensionRegistration* cached = slot.load(std::memory_order_acquire);
        if (cached != nullptr && cached->type == &type) {
            return cached->extension;
        }
        return FindAndCache(type, slot);
    }

private:
    static constexpr std::size_t SlotCount = 32;
    using Slot = std::atomic<const Varnhold::Common::ExtensionRegistration*>;

    // Out of line, so that a call that finds its class in the cache saves and restores no registers.
    [[gnu::noinline]] Varnhold::Common::Extension* FindAndCache(const std::type_info& type,
                                                                Slot& slot) const noexcept {
        const Varnhold::Common::ExtensionRegistration* found = Lookup(type);
        if (found == nullptr) {
            return nullptr;
        }
        slot.store(found, std::memory_order_release);
        return found->extension;
    }

    const Varnhold::Common::ExtensionRegistration* Lookup(const std::type_info& type) const noexcept {
        auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
        if (key_.IsValid()) {
            return manager.FindRegistration(type, key_);
        }
        // No registration used the key when the codec was made; one may have been made since.
        return manager.FindRegistration(type, manager.FindKey(text_.ToStringView()));
    }

    QX::UniString text_;
    Varnhold::Common::ExtensionKey key_;
    mutable Slot slots_[SlotCount] = {};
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
