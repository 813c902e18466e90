// MessageCatalogue: the registered (message class, format) pairs of the process, found by content type.
//
// A receiver that knows the class it expects compares the received content type with its codec's
// GetContentType and decodes into a message of that class. A receiver that does not (a gateway, a logger,
// varnhold-msg) asks the catalogue instead: Find answers the entry registered for the content type, which
// names the class and the format and makes an empty message of the class to decode into. Content types are
// compared exactly, byte for byte, as receivers compare them: no other case, no short form, no parameters.
//
//   if (const MessageCatalogue::Entry* entry = MessageCatalogue::Find(contentType)) {
//       std::unique_ptr<Message> message = entry->Create();
//       MessageCodecFactory::CreateCodec(entry->GetFormat())->Decode(input, *message);
//   }
//
// Every (class, format) pair of the library is in the catalogue (the rows of MessageCatalogue.def), and so
// is every pair of an application that registers its class with a MessageClassRegistrator. Entries are
// added while libraries load and never removed or changed; a library whose classes are registered must stay
// loaded while the process runs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"

namespace Varnhold::Server::Communication::Messages {

// How a message of a class is shown to a person, for programs that display any message (varnhold-msg).
enum class MessageShape {
    // The document of the class's JSON format; the class has a JSON format.
    Document,
    // A ValueMessage<T> without a JSON format, shown as the document {"value": V}.
    Value,
    // A BinaryMessage: opaque bytes, shown as they are.
    Bytes,
    // A MultipartMessage: a document whose parts are encoded messages that a reader may decode in turn.
    Multipart,
};

class VARNHOLD_EXPORT MessageCatalogue final {
public:
    // Makes a new message of an entry's class in the state that a decoder expects (see EmptyMessage).
    using Factory = std::unique_ptr<Message> (*)();

    // One (message class, format) pair. Immutable; lives until the process ends.
    class VARNHOLD_EXPORT Entry final {
    public:
        // Entries are made by Register; `format` must outlive the entry (a format singleton).
        Entry(QX::UniString contentType, const std::type_info& type, std::string className,
              const MessageFormat& format, MessageShape shape, Factory factory);
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        // The content type, as the codec's GetContentType answers it for a message of the class.
        const QX::UniString& GetContentType() const noexcept { return contentType_; }
        // The run-time type of the class.
        const std::type_info& GetType() const noexcept { return *type_; }
        // The class's name as a person reads it, such as
        // "Varnhold::Server::Communication::Messages::BooleanMessage".
        const std::string& GetClassName() const noexcept { return className_; }
        // The format; MessageCodecFactory::CreateCodec(entry.GetFormat()) decodes the entry's payloads.
        const MessageFormat& GetFormat() const noexcept { return *format_; }
        MessageShape GetShape() const noexcept { return shape_; }
        Factory GetFactory() const noexcept { return factory_; }

        // A new, empty message of the class, owned by the caller. Throws what the class's constructor
        // throws (std::bad_alloc).
        [[nodiscard]] std::unique_ptr<Message> Create() const { return factory_(); }

    private:
        const QX::UniString contentType_;
        const std::type_info* const type_;
        const std::string className_;
        const MessageFormat* const format_;
        const MessageShape shape_;
        const Factory factory_;
    };

    MessageCatalogue() = delete;

    // The entry whose content type is exactly `contentType`, or null. Takes no lock and allocates nothing;
    // safe on any thread, also while another thread registers.
    [[nodiscard]] static const Entry* Find(std::string_view contentType) noexcept;

    // Every entry, in the order of registration: the library's in the order of MessageCatalogue.def, then
    // those that applications registered. A copy of the list, taken under the catalogue's lock.
    [[nodiscard]] static std::vector<const Entry*> GetEntries();

    // Adds the entry of the class `type` in `format`, whose three extensions are registered already (a
    // MessageClassRegistrator does both, and is what a program uses). Its content type is the one that the
    // registered content-type extension answers. Answers the new entry, or null when nothing was added: the
    // class has no content-type extension in the format, or the catalogue holds the content type, or the
    // pair, already (the first registration stays). Throws std::bad_alloc; `format` must outlive the
    // process's use of the catalogue (a format singleton).
    static const Entry* Register(const std::type_info& type, const MessageFormat& format, MessageShape shape,
                                 Factory factory);
};

}  // namespace Varnhold::Server::Communication::Messages
