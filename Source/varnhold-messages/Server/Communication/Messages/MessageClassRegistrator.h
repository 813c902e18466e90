// MessageClassRegistrator: registers a message class in one format at load: its three extensions
// (content type, encoder, decoder) in the extension manager, then its entry in the MessageCatalogue.
//
// Every (class, format) pair of the library is registered by one of these, made from its row of
// MessageCatalogue.def; an application registers a class of its own the same way, with a static object:
//
//   inline constexpr FixedText Prefix = "application/vnd.example.";
//   const MessageClassRegistrator<PointMessage, JsonMessageFormat,
//                                 FixedContentTypeExtension<Prefix, "point", JsonMessageFormat>,
//                                 JsonPointEncoderExtension, JsonPointDecoderExtension>
//       pointJson;
//
// The registrations then serve the codec (MessageCodecFactory), the multipart builder and decoder, and
// MessageCatalogue::Find("application/vnd.example.point+json"). ValueMessageExtensions.h has the
// registrator of a value-like class in one line; docs/extending.md walks through both.
#pragma once

#include <memory>
#include <typeinfo>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"

namespace Varnhold::Server::Communication::Messages {

class BinaryMessage;

// How the catalogue makes an empty message of MessageT to decode into: default construction. A class that
// cannot be default-constructed specialises it.
template <class MessageT>
struct EmptyMessage {
    static std::unique_ptr<Message> Create() { return std::make_unique<MessageT>(); }
};

// A BinaryMessage always starts with a content: its empty message holds an empty byte-buffer content,
// which a decoder fills.
template <>
struct EmptyMessage<BinaryMessage> {
    VARNHOLD_EXPORT static std::unique_ptr<Message> Create();
};

// MessageT: the message class. FormatT: BinaryMessageFormat or JsonMessageFormat. ContentTypeT, EncoderT,
// DecoderT: the pair's extensions, default-constructible, each derived from its kind.
template <class MessageT, class FormatT, class ContentTypeT, class EncoderT, class DecoderT>
class MessageClassRegistrator final {
public:
    // Registers the extensions under the format singleton, then the catalogue entry. `shape` tells readers
    // how to show a message of the class (MessageShape).
    explicit MessageClassRegistrator(MessageShape shape = MessageShape::Document)
        : contentType_(FormatT::GetInstance()),
          encoder_(FormatT::GetInstance()),
          decoder_(FormatT::GetInstance()) {
        AddEntry(shape);
    }
    // The same, with the extensions registered under the format id text FormatT::Id, as the library's
    // plain message classes are; the keys are the same.
    MessageClassRegistrator(const char* formatId, MessageShape shape)
        : contentType_(formatId), encoder_(formatId), decoder_(formatId) {
        AddEntry(shape);
    }
    MessageClassRegistrator(const MessageClassRegistrator&) = delete;
    MessageClassRegistrator& operator=(const MessageClassRegistrator&) = delete;

    // The catalogue entry, or null when the catalogue refused it (see MessageCatalogue::Register).
    const MessageCatalogue::Entry* GetEntry() const noexcept { return entry_; }

private:
    void AddEntry(MessageShape shape) {
        entry_ = MessageCatalogue::Register(typeid(MessageT), FormatT::GetInstance(), shape,
                                            &EmptyMessage<MessageT>::Create);
    }

    MessageExtensionRegistrator<MessageT, ContentTypeT, MessageContentTypeExtension> contentType_;
    MessageExtensionRegistrator<MessageT, EncoderT, MessageEncoderExtension> encoder_;
    MessageExtensionRegistrator<MessageT, DecoderT, MessageDecoderExtension> decoder_;
    const MessageCatalogue::Entry* entry_ = nullptr;
};

}  // namespace Varnhold::Server::Communication::Messages
