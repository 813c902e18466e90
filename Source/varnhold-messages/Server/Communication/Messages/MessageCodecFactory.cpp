#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/Server/Communication/Messages/Detail/FactoryCodec.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

constexpr const char* Source = "Server/Communication/Messages/MessageCodecFactory";

// The key of one extension kind in the codec's format, built and interned once, with a small cache of the
// registrations found for it, two slots for each class, chosen by the address of the class's type_info.
//
// The codec asks a message for its extension through the message's virtual GetExtension, so that a class
// that answers extensions of its own is heard. That call hashes the key text and takes a counted
// reference. A registration whose class answers GetExtension with the registry's own lookup
// (ExtensionRegistration::answeredByRegistry, which its registrator knows from the class's declarations) is
// known to give the message's answer, so Find gives its extension from the cache: no hashing, no shared
// count changed, so threads sharing a codec do not contend for the extension's count. For a class that
// overrides GetExtension, or that has no registration, Find answers null and the caller asks the message.
// What the cache buys (medians of interleaved runs, with / without it): BM_RoundTrip_Flag/binary/ours
// 11.8 / 49.3 ns, BM_Scaling/binary/ours with two threads 10 / 118 ns a round trip; the json round trips
// take a third less time. The benchmark program's own class in BM_Dispatch_RoundTrip takes 12 ns a round
// trip instead of the 53 ns it took while only the library's own classes were answered from the cache.
//
// Each slot holds one pointer to a registration record of the extension manager: a class, its extension
// and the flag together, made before the manager publishes it and never changed or freed afterwards. A
// reader therefore gets them as the triple that was registered or does not use the slot at all; it cannot
// pair one class with another class's extension, whatever the processor reorders.
// Why this is correct under the C++ memory model, on weakly ordered processors as on x86:
// - The manager writes a record's fields while it holds its lock alone, and its lookup finds the record
//   while it shares the lock. So the fields happen before FindAndCache's reads of them and before its
//   store into a slot.
// - FindAndCache stores the pointer into the slot with a release store; Find loads the slot with an
//   acquire load. By transitivity the record's fields happen before Find's reads of them through the
//   pointer it loaded: a reader sees the complete record or a null slot.
// - Records live as long as the process (the manager is never destroyed), so a pointer read from a slot
//   stays valid whatever another thread stores into the slot later. Threads that race to fill a slot each
//   store a whole pointer and the last store wins; a reader that then finds another class's record sees
//   that `type` is not its class and looks the registry up itself.
// - The registry never removes or replaces a registration, so a cached one is never wrong later; absence
//   is never cached, so a registration made after the codec was made is found on its first call.
class DispatchKey final {
public:
    DispatchKey(const std::type_info& kind, const QX::UniString& format)
        : text_(BuildMessageExtensionKey(kind, format.GetUTF8())),
          key_(Varnhold::Common::ExtensionManager::GetInstance().FindKey(text_.ToStringView())) {}
    DispatchKey(const DispatchKey&) = delete;
    DispatchKey& operator=(const DispatchKey&) = delete;

    // The extension registered for the message's class when the registry answers for the class; null when
    // the message must be asked.
    Varnhold::Common::Extension* Find(const Message& message) const noexcept {
        const std::type_info& type = typeid(message);
        const std::size_t index = IndexOf(type);
        const Varnhold::Common::ExtensionRegistration* cached = slots_[index].load(std::memory_order_acquire);
        if (cached != nullptr && cached->type == &type) {
            return cached->answeredByRegistry ? cached->extension : nullptr;
        }
        return FindAndCache(type, index);
    }

    // The key text, as the message's GetExtension takes it.
    const QX::UniString& GetText() const noexcept { return text_; }

private:
    static constexpr unsigned int SlotBits = 6;
    static constexpr std::size_t SlotCount = std::size_t(1) << SlotBits;

    // The first of the two slots where the class's registration may be kept. The type_info objects of a
    // library lie at regular strides, which a plain modulo of their addresses sends to few slots (in
    // BM_Multipart10/binary/ours the multipart class and its parts' class shared one and took turns looking
    // the registry up); a multiplication spreads them.
    static std::size_t IndexOf(const std::type_info& type) noexcept {
        return static_cast<std::size_t>(
            (std::uint64_t(reinterpret_cast<std::uintptr_t>(&type)) * 0x9E3779B97F4A7C15ull) >>
            (64 - SlotBits));
    }
    using Slot = std::atomic<const Varnhold::Common::ExtensionRegistration*>;

    // Out of line, so that a call that finds its class in the cache saves and restores no registers.
    [[gnu::noinline]] Varnhold::Common::Extension* FindAndCache(const std::type_info& type,
                                                                std::size_t index) const noexcept {
        // The class's registration may be in the second slot, or held under another type_info object of the
        // class (one per module that emits it), compared by name.
        const std::size_t indexes[] = {index, index ^ 1};
        for (const std::size_t i : indexes) {
            const Varnhold::Common::ExtensionRegistration* cached = slots_[i].load(std::memory_order_acquire);
            if (cached != nullptr && (cached->type == &type || *cached->type == type)) {
                return cached->answeredByRegistry ? cached->extension : nullptr;
            }
        }
        const Varnhold::Common::ExtensionRegistration* found = Lookup(type);
        if (found == nullptr) {
            return nullptr;
        }
        // Into the first slot when it is free or the second is taken: a third class replaces the first.
        const bool second = slots_[index].load(std::memory_order_relaxed) != nullptr &&
                            slots_[index ^ 1].load(std::memory_order_relaxed) == nullptr;
        slots_[second ? index ^ 1 : index].store(found, std::memory_order_release);
        return found->answeredByRegistry ? found->extension : nullptr;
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
    throw MessageCodecException(QX::UniString::Printf(text, typeid(message).name()), Source, line);
}

// Calls `operation` with the extension of kind Kind that the message answers for `key`, or raises the
// codec's "not found" text `missing` with `line`. An extension that the message itself answers is held
// by a counted reference for the duration of the call.
template <class Kind, class Operation>
decltype(auto) Dispatch(const DispatchKey& key, const Message& message, const char* missing,
                        unsigned int line, Operation&& operation) {
    if (Varnhold::Common::Extension* extension = key.Find(message)) {
        return operation(static_cast<const Kind&>(*extension));
    }
    const QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter> answered =
        message.GetExtension(key.GetText());
    if (answered.IsNull()) {
        ThrowNotFound(missing, message, line);
    }
    return operation(static_cast<const Kind&>(*answered));
}

}  // namespace

// The codec behind MessageCodecFactory. Its three keys are built once. Each call asks the message for its
// extension (DispatchKey says when the registry answers in the message's place): for a class that the
// registry answers for, a call then costs one cache hit, without hashing, allocating, formatting or locking,
// and uses the registered extension directly instead of taking a counted reference to it, since a shared
// count would be a contended cache line when threads share a codec.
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

private:
    // Defined before its callers, which need its return type.
    template <class Operation>
    decltype(auto) WithContentTypeExtension(const Message& message, Operation&& operation) const {
        return Dispatch<MessageContentTypeExtension>(
            contentTypeKey_, message,
            "Failed to get content type of message: '%s': message content type extension is not found.",
            __LINE__, std::forward<Operation>(operation));
    }

public:
    QX::UniString GetContentType(const Message& message) const override {
        return WithContentTypeExtension(
            message, [](const MessageContentTypeExtension& extension) { return extension.GetContentType(); });
    }

    bool HasContentType(const Message& message, std::string_view contentType) const {
        return WithContentTypeExtension(message, [&](const MessageContentTypeExtension& extension) {
            const std::string_view kept = extension.GetContentTypeView();
            return !kept.empty() ? kept == contentType
                                 : extension.GetContentType().ToStringView() == contentType;
        });
    }

    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        Dispatch<MessageEncoderExtension>(
            encoderKey_, message, "Failed to encode message: '%s': message encoder extension is not found.",
            __LINE__, [&](const MessageEncoderExtension& extension) { extension.Encode(channel, message); });
    }

    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        Dispatch<MessageDecoderExtension>(
            decoderKey_, message, "Failed to decode message: '%s': message decoder extension is not found.",
            __LINE__, [&](const MessageDecoderExtension& extension) { extension.Decode(channel, message); });
    }

private:
    static const QX::UniString& CheckFormat(const QX::UniString& format) {
        if (format.IsEmpty()) {
            QX_THROW(QX::IllegalArgumentException, Source, "Invalid format: format is empty.");
        }
        return format;
    }

    QX::UniString format_;
    DispatchKey contentTypeKey_;
    DispatchKey encoderKey_;
    DispatchKey decoderKey_;
};

// IsFactoryCodec's promise: the codec leaves the counted-reference operations to MessageCodec.
template <class C>
const C* ClassOfCountedEncode(void (C::*)(const QX::Ref<QX::OBinaryChannel, QX::AtomicCounter>&,
                                          const Message&) const);
template <class C>
const C* ClassOfCountedDecode(void (C::*)(const QX::Ref<QX::IBinaryChannel, QX::AtomicCounter>&, Message&)
                                  const);
static_assert(std::is_same_v<decltype(ClassOfCountedEncode(&MessageCodecImpl::Encode)), const MessageCodec*>);
static_assert(std::is_same_v<decltype(ClassOfCountedDecode(&MessageCodecImpl::Decode)), const MessageCodec*>);

bool Detail::IsFactoryCodec(const MessageCodec& codec) noexcept {
    return typeid(codec) == typeid(MessageCodecImpl);
}

bool Detail::HasContentType(const MessageCodec& codec, const Message& message, std::string_view contentType) {
    if (IsFactoryCodec(codec)) {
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
