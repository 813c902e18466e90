// MessageExtensionRegistrator<MessageT, ExtensionT, KindT>: registers one message extension at load.
//
// A static registrator names its format by id text ("binary", "json") or by the format singleton. Its
// constructor hands it to the process-wide extension manager, which calls Register back: that creates one
// ExtensionT and registers it for the class MessageT under the key "<type name of KindT>+<format id>".
// The library's own registrations are all made from the list in MessageCatalogue.def.
//
// A refused registration (the pair is registered already) raises nothing: loading goes on, and the first
// registration stays. The manager keeps the refusal (ExtensionManager::GetRefusedCount and
// EnumerateRefused), where an application or a test sees it. The library's own registrations, made in its
// sources at load, must never be refused (a refusal means a pair listed twice): there the constructor also
// asserts, in builds without NDEBUG. Registrators of applications and tests only report, since they may
// register a pair again on purpose.
//
//   static const MessageExtensionRegistrator<MyMessage, Extensions::JsonMyMessageEncoderExtension,
//                                            MessageEncoderExtension> registrator("json");
#pragma once

#include <cassert>
#include <type_traits>
#include <typeinfo>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"
#include "varnhold-messages/Varnhold/Common/Extensible.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"
#include "varnhold-messages/Varnhold/Common/ExtensionRegistrator.h"

namespace Varnhold::Server::Communication::Messages {

// The extension key of an extension kind in a format: the kind's run-time type name, "+", the format id.
// Both forms give the same text for the same format.
VARNHOLD_EXPORT QX::UniString BuildMessageExtensionKey(const std::type_info& kind, const char* formatId);
VARNHOLD_EXPORT QX::UniString BuildMessageExtensionKey(const std::type_info& kind,
                                                       const MessageFormat& format);

namespace Detail {

template <class C>
const C* ClassOfKeyLookup(QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter> (C::*)(const QX::UniString&)
                              const);

// Whether objects of exactly the class T answer GetExtension by QX::UniString with Extensible's own lookup
// in the registry: neither T nor a class between it and Extensible declares that operation. Name lookup of
// T::GetExtension finds the declarations of the nearest class that has any; the one taking a QX::UniString
// names its class in its type. Anything else (an override, only other overloads, a template, an ambiguous
// or inaccessible name) answers false, and codecs then ask the message.
template <class T>
constexpr bool UsesRegistryLookup() {
    if constexpr (requires { ClassOfKeyLookup(&T::GetExtension); }) {
        return std::is_same_v<decltype(ClassOfKeyLookup(&T::GetExtension)),
                              const Varnhold::Common::Extensible*>;
    } else {
        return false;
    }
}

}  // namespace Detail

template <class MessageT, class ExtensionT, class KindT>
class MessageExtensionRegistrator final : public Varnhold::Common::ExtensionRegistrator {
public:
    // `formatId` must outlive the registrator (a literal).
    explicit MessageExtensionRegistrator(const char* formatId) : format_(nullptr), formatId_(formatId) {
        RegisterAtLoad();
    }
    // `format` must outlive the registrator (a format singleton).
    explicit MessageExtensionRegistrator(const MessageFormat& format) : format_(&format), formatId_(nullptr) {
        RegisterAtLoad();
    }
    ~MessageExtensionRegistrator() override = default;

    bool Register(Varnhold::Common::ExtensionManager& manager) override {
        QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter> extension(new ExtensionT());
        const QX::UniString key = format_ != nullptr ? BuildMessageExtensionKey(typeid(KindT), *format_)
                                                     : BuildMessageExtensionKey(typeid(KindT), formatId_);
        // The record is for exactly the class MessageT, so what the class declares decides for all its
        // objects.
        return manager.Register(typeid(MessageT), key, extension, Detail::UsesRegistryLookup<MessageT>());
    }
    bool IsUnregisterable() const override { return false; }

private:
    void RegisterAtLoad() {
        [[maybe_unused]] const bool registered =
            Varnhold::Common::ExtensionManager::GetInstance().Register(*this);
#ifdef VARNHOLD_MESSAGES_BUILDING
        assert(registered && "the library registers an extension twice for one message class and format");
#endif
    }

    const MessageFormat* format_;
    const char* formatId_;
};

}  // namespace Varnhold::Server::Communication::Messages
