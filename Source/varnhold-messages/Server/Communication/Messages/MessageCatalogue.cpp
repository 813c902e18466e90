#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/MessageClassRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/Detail/ConcurrentTable.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace Varnhold::Server::Communication::Messages {
namespace {

struct Record {
    template <class... Arguments>
    explicit Record(std::size_t hashOfContentType, Arguments&&... arguments)
        : hash(hashOfContentType), entry(std::forward<Arguments>(arguments)...) {}

    const std::size_t hash;
    const MessageCatalogue::Entry entry;
};

// The catalogue's state. Entries are published the way the extension manager publishes its registrations:
// a record is complete before the table stores the pointer to it with a release store, and Find loads the
// pointer with an acquire load, so a reader sees a whole entry or none; records are never changed or freed
// (the state is never destroyed), so a pointer that Find answered stays valid. Writers are serialised by
// the lock. Registration runs mostly during static initialisation, but an application may load a library
// of its own classes later, while other threads dispatch: the table keeps Find correct then too, without
// making it take the lock.
struct State {
    std::mutex lock;
    Varnhold::Common::Detail::ConcurrentTable<Record> byContentType;
    std::deque<Record> records;
    std::vector<const MessageCatalogue::Entry*> order;
};

State& GetState() {
    // Never destroyed: static objects of other libraries may still dispatch while the process exits.
    static State* const state = new State();
    return *state;
}

std::size_t HashText(std::string_view text) noexcept {
    return std::hash<std::string_view>()(text);
}

// The class's name as the compiler writes it in source form, or the run-time type name where the
// platform has no demangler.
std::string ReadableName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (demangled != nullptr) {
        std::string name(demangled);
        std::free(demangled);
        return name;
    }
#endif
    return type.name();
}

}  // namespace

MessageCatalogue::Entry::Entry(QX::UniString contentType, const std::type_info& type, std::string className,
                               const MessageFormat& format, MessageShape shape, Factory factory)
    : contentType_(std::move(contentType)),
      type_(&type),
      className_(std::move(className)),
      format_(&format),
      shape_(shape),
      factory_(factory) {}

const MessageCatalogue::Entry* MessageCatalogue::Find(std::string_view contentType) noexcept {
    const Record* record = GetState().byContentType.Find(HashText(contentType), [&](const Record& candidate) {
        return candidate.entry.GetContentType().ToStringView() == contentType;
    });
    return record != nullptr ? &record->entry : nullptr;
}

std::vector<const MessageCatalogue::Entry*> MessageCatalogue::GetEntries() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.order;
}

const MessageCatalogue::Entry* MessageCatalogue::Register(const std::type_info& type,
                                                          const MessageFormat& format, MessageShape shape,
                                                          Factory factory) {
    const QX::UniString key = BuildMessageExtensionKey(typeid(MessageContentTypeExtension), format);
    const auto extension =
        Varnhold::Common::ExtensionManager::GetInstance().GetExtension(type, key.ToStringView());
    const auto* contentTypeExtension = dynamic_cast<const MessageContentTypeExtension*>(extension.Get());
    if (contentTypeExtension == nullptr || factory == nullptr) {
        return nullptr;
    }
    QX::UniString contentType = contentTypeExtension->GetContentType();
    if (contentType.IsEmpty()) {
        return nullptr;
    }
    std::string className = ReadableName(type);
    const std::size_t hash = HashText(contentType.ToStringView());

    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const std::string_view text = contentType.ToStringView();
    if (state.byContentType.Find(hash, [&](const Record& candidate) {
            return candidate.entry.GetContentType().ToStringView() == text;
        }) != nullptr) {
        return nullptr;
    }
    for (const Entry* existing : state.order) {
        if (existing->GetType() == type && existing->GetFormat().GetId() == format.GetId()) {
            return nullptr;
        }
    }
    // Room first, so that once the entry is published nothing can fail; a record left behind by a failed
    // insertion is never found.
    state.order.reserve(state.order.size() + 1);
    const Record& record = state.records.emplace_back(hash, std::move(contentType), type,
                                                      std::move(className), format, shape, factory);
    state.byContentType.Insert(&record);
    state.order.push_back(&record.entry);
    return &record.entry;
}

std::unique_ptr<Message> EmptyMessage<BinaryMessage>::Create() {
    return std::make_unique<BinaryMessage>(QX::MakeRef<BinaryMessageByteBufferContent, QX::Counter>());
}

}  // namespace Varnhold::Server::Communication::Messages
