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
#include <typeinfo>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"
#include "varnhold-messages/Varnhold/Common/ExtensionRegistrator.h"

namespace Varnhold::Server::Communication::Messages {

// The extension key of an extension kind in a format: the kind's run-time type name, "+", the format id.
// Both forms give the same text for the same format.
VARNHOLD_EXPORT QX::UniString BuildMessageExtensionKey(const std::type_info& kind, const char* formatId);
VARNHOLD_EXPORT QX::UniString BuildMessageExtensionKey(const std::type_info& kind, const MessageFormat& format);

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
        return manager.Register(typeid(MessageT), key, extension);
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
