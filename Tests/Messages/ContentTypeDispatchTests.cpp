// Dispatch by content type (MessageCatalogue): every pair of the library is found under its exact content
// type, a near miss is not, and the entry makes an empty message of its class that the entry's codec
// decodes a payload into.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "MessageTestSupport.h"
#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"

using namespace MessageTest;
using Messages::MessageCatalogue;
using Messages::MessageShape;

namespace {

// The library's entries: those whose content type has the vendor prefix.
std::vector<const MessageCatalogue::Entry*> LibraryEntries() {
    // Goes through the whole catalogue in its own order and keeps only the entries whose content
    // type starts with the library's prefix. Any entry registered under another content type is
    // dropped, so the tests below check only the library's pairs.
    std::vector<const MessageCatalogue::Entry*> entries;
    for (const MessageCatalogue::Entry* entry : MessageCatalogue::GetEntries()) {
        if (entry->GetContentType().ToStringView().starts_with(Messages::VendorContentTypePrefix.View())) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Any format id other than the binary one is mapped to the shared JSON codec, so a third format
// would be checked against JSON here. The returned reference is to the support header's shared
// codec, not to a copy.
const Messages::MessageCodec& CodecOf(const MessageCatalogue::Entry& entry) {
    return entry.GetFormat().GetId() == Messages::BinaryMessageFormat::Id ? Binary() : Json();
}

}  // namespace

TEST(ContentTypeDispatchTest, FindsEveryPairOfTheLibraryAndMakesAnEmptyMessageOfItsClass) {
    const auto entries = LibraryEntries();
    // Keeps the loop from passing with nothing checked: if the prefix matched no entry, every
    // check below would be skipped.
    ASSERT_FALSE(entries.empty());
    for (const MessageCatalogue::Entry* entry : entries) {
        // Copied into a std::string so the trace and the lookup below work on text that no longer
        // depends on the entry.
        const std::string contentType = entry->GetContentType().ToStdString();
        SCOPED_TRACE(contentType);
        // Found again from a copy of the text, not from the entry's own storage.
        EXPECT_EQ(MessageCatalogue::Find(std::string(contentType)), entry);
        // Create returns a new message that the caller owns. The null check comes first because
        // the lines after it dereference the message.
        const std::unique_ptr<Messages::Message> message = entry->Create();
        ASSERT_NE(message, nullptr);
        // Bound to a reference so that typeid reports the class the object was actually made as,
        // not Messages::Message. The check then fails if an entry makes a base or a sibling class.
        const Messages::Message& made = *message;
        EXPECT_EQ(typeid(made), entry->GetType());
        // The codec of the entry's format agrees on the content type of the message made.
        EXPECT_EQ(CodecOf(*entry).GetContentType(*message).ToStdString(), contentType);
        // A non-empty class name is required of every entry. The next test pins the exact text for
        // a few of them.
        EXPECT_FALSE(entry->GetClassName().empty());
    }
}

TEST(ContentTypeDispatchTest, EntriesTellTheirClassFormatAndShape) {
    struct Case {
        std::string_view shortForm;
        const std::type_info* type;
        std::string_view format;
        MessageShape shape;
        std::string_view className;
    };
    // Each short form is appended to the library's prefix. For example, "time+binary" becomes the
    // full content type of the time message in the binary format. The expected class name is
    // written in full, including namespaces and template arguments.
    const Case cases[] = {
        {"boolean+binary", &typeid(Messages::BooleanMessage), "binary", MessageShape::Document,
         "Varnhold::Server::Communication::Messages::BooleanMessage"},
        {"time+binary", &typeid(Messages::TimeMessage), "binary", MessageShape::Value,
         "Varnhold::Server::Communication::Messages::TimeMessage"},
        {"binary+binary", &typeid(Messages::BinaryMessage), "binary", MessageShape::Bytes,
         "Varnhold::Server::Communication::Messages::BinaryMessage"},
        {"multipart+json", &typeid(Messages::MultipartMessage), "json", MessageShape::Multipart,
         "Varnhold::Server::Communication::Messages::MultipartMessage"},
        {"service-name-list+json",
         &typeid(Messages::EntityListMessage<::Communication::ServiceName, Messages::Message>), "json",
         MessageShape::Document,
         "Varnhold::Server::Communication::Messages::EntityListMessage<Communication::ServiceName, "
         "Varnhold::Server::Communication::Messages::Message>"},
        {"generic-service-1.0.detailed-error-1.0+json", &typeid(Messages::JsonDetailedErrorMessage), "json",
         MessageShape::Document, "Varnhold::Server::Communication::Messages::JsonDetailedErrorMessage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortForm);
        const MessageCatalogue::Entry* entry = MessageCatalogue::Find(
            std::string(Messages::VendorContentTypePrefix.View()) + std::string(c.shortForm));
        // ASSERT returns from the whole test body, so one missing entry ends the test, not just
        // this case.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetType(), *c.type);
        // The format id is compared as text with "binary" or "json".
        EXPECT_EQ(entry->GetFormat().GetId().ToStdString(), c.format);
        EXPECT_EQ(entry->GetShape(), c.shape);
        EXPECT_EQ(entry->GetClassName(), c.className);
    }
}

TEST(ContentTypeDispatchTest, RefusesNearMisses) {
    // The control case: this exact text must be found, and it must map to the boolean message.
    const std::string exact = std::string(Messages::VendorContentTypePrefix.View()) + "boolean+json";
    struct Case {
        const char* name;
        std::string contentType;
        bool found;
    };
    // Find compares whole texts exactly. Case changes, parameters, blanks, a line break, the short
    // form and a bare prefix are all refused. "without suffix" drops the last 5 characters, so
    // prefix + "boolean+json" becomes prefix + "boolean". The zero byte is built with an explicit
    // length, because a string literal would end at the zero. The test expects no "time+json"
    // entry.
    const Case cases[] = {
        {"the exact text (control)", exact, true},
        {"other case", "application/vnd.kolvenmark.varnhold.Boolean+json", false},
        {"all capitals", "APPLICATION/VND.KOLVENMARK.VARNHOLD.BOOLEAN+JSON", false},
        {"short form", "boolean+json", false},
        {"parameters", exact + "; charset=utf-8", false},
        {"parameters without blank", exact + ";charset=utf-8", false},
        {"trailing blank", exact + " ", false},
        {"leading blank", " " + exact, false},
        {"trailing line break", exact + "\r\n", false},
        {"trailing zero byte", exact + std::string(1, '\0'), false},
        {"without suffix", exact.substr(0, exact.size() - 5), false},
        {"prefix only", std::string(Messages::VendorContentTypePrefix.View()), false},
        {"other format", std::string(Messages::VendorContentTypePrefix.View()) + "time+json", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageCatalogue::Entry* entry = MessageCatalogue::Find(c.contentType);
        // Checks presence in both directions: a near miss that is found fails, and a control that
        // is missed fails too.
        EXPECT_EQ(entry != nullptr, c.found);
        if (entry != nullptr) {
            // Only the control is expected to be found. This check makes sure it maps to the
            // boolean class and not to some other entry.
            EXPECT_EQ(entry->GetType(), typeid(Messages::BooleanMessage));
        }
    }
}

TEST(ContentTypeDispatchTest, AReceiverDecodesWhatTheContentTypeNames) {
    // A sender encodes three messages; a receiver that knows none of their classes decodes each through the
    // entry of the content type that came with it.
    const Messages::ErrorMessage error(5u, QX::UniString("Not found."));
    const Messages::TimeMessage time(-7);
    const Messages::StringMessage text(QX::UniString("h\xC3\xA9llo"));
    // Each message is paired with the codec that sends it: the error as JSON, and the time and the
    // text as binary.
    const struct {
        const Messages::MessageCodec* codec;
        const Messages::Message* message;
    } sent[] = {{&Json(), &error}, {&Binary(), &time}, {&Binary(), &text}};
    for (const auto& delivery : sent) {
        // The content type comes from the sending codec, so it names both the class and the
        // format. From here on the receiver uses only this text and the payload.
        const QX::UniString contentType = delivery.codec->GetContentType(*delivery.message);
        SCOPED_TRACE(contentType.ToStdString());
        const std::string payload = Encode(*delivery.codec, *delivery.message);

        const MessageCatalogue::Entry* entry = MessageCatalogue::Find(contentType.ToStringView());
        ASSERT_NE(entry, nullptr);
        const std::unique_ptr<Messages::Message> received = entry->Create();
        // A new codec is built from the entry's format instead of reusing the sender's. Decoding
        // therefore depends only on what the entry says.
        const auto codec = Messages::MessageCodecFactory::CreateCodec(entry->GetFormat());
        Decode(*codec, payload, *received);
        EXPECT_TRUE(Same(*received, *delivery.message));
    }
}

TEST(ContentTypeDispatchTest, AnEmptyBinaryMessageHoldsAnEmptyContentThatADecoderFills) {
    const MessageCatalogue::Entry* entry =
        MessageCatalogue::Find(std::string(Messages::VendorContentTypePrefix.View()) + "binary+binary");
    ASSERT_NE(entry, nullptr);
    const std::unique_ptr<Messages::Message> message = entry->Create();
    // The static_cast relies on the "binary+binary" entry making a BinaryMessage, which
    // EntriesTellTheirClassFormatAndShape checks.
    auto& binary = static_cast<Messages::BinaryMessage&>(*message);
    // A newly made message already holds a content object of size zero, not a null one. This gives
    // the decoder something to fill.
    ASSERT_FALSE(binary.GetContent().IsNull());
    EXPECT_EQ(binary.GetContent()->GetContentSize(), 0u);
    // The payload is a four-byte size of 3 followed by three content bytes, so after decoding the
    // content size must be 3.
    Decode(Binary(), Hex("00000003 61 00 FF"), *message);
    EXPECT_EQ(binary.GetContent()->GetContentSize(), 3u);
    // Every call makes a message of its own.
    EXPECT_NE(entry->Create().get(), message.get());
}
