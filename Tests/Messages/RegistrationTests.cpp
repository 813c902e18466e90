// The registrations that the library makes at load, checked against the system's stated facts: the totals
// (19 classes, 33 pairs, 99 registrations: 48 binary, 51 JSON) and the content type of every pair, written
// out here as the system defines them. Every pair of MessageCatalogue.def has its three extensions
// registered under keys built from the format, and its catalogue entry. Other tests take their counts from
// the catalogue; this is the one place that states them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace Messages = Varnhold::Server::Communication::Messages;
using namespace Messages;

namespace {

// The rows of MessageCatalogue.def.
struct Row {
    // The class registered for this row. For an entity row this is the template instance over the
    // entity.
    const std::type_info* type;
    // The format's Id text; the last test shows these are "binary" and "json". Extension keys are
    // built from it, and FindFact compares it against the stated facts.
    const char* format;
    // The class as readable text, used only to label failures.
    const char* className;
};

// Each catalogue row expands through the two macros into one Row, in the catalogue's own order.
// The Format argument is pasted onto MessageFormat to reach that format's Id. Entity rows name the
// template instantiated over the entity in ::Communication with Message, and their label is built
// as "Template<Entity>".
const Row Rows[] = {
#define VARNHOLD_MESSAGE(Format, Class, TypeName, Shape) {&typeid(Class), Format##MessageFormat::Id, #Class},
#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, Shape)                     \
    {&typeid(Template<::Communication::Entity, Message>), Format##MessageFormat::Id, \
     #Template "<" #Entity ">"},
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
#undef VARNHOLD_MESSAGE
#undef VARNHOLD_ENTITY_MESSAGE
};

using ServiceName = ::Communication::ServiceName;
using ServiceDescription = ::Communication::ServiceDescription;
using ServiceVersion = ::Communication::ServiceVersion;

// Every content type of the system, with its class and format: stated facts, not derived from the list.
struct ContentTypeFact {
    // The exact text that the pair's content-type extension must return.
    const char* contentType;
    const std::type_info* type;
    const char* format;
};

// Written out by hand, one entry per pair, so that a catalogue row missing here, or registered
// with a different text, fails the tests below. The time message has a binary entry only.
const ContentTypeFact ContentTypes[] = {
    {"application/vnd.kolvenmark.varnhold.boolean+binary", &typeid(BooleanMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.boolean+json", &typeid(BooleanMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.boolean-list+binary", &typeid(BooleanListMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.boolean-list+json", &typeid(BooleanListMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.unsigned-integer-32+binary", &typeid(UnsignedInteger32Message),
     "binary"},
    {"application/vnd.kolvenmark.varnhold.unsigned-integer-32+json", &typeid(UnsignedInteger32Message),
     "json"},
    {"application/vnd.kolvenmark.varnhold.unsigned-integer-64+binary", &typeid(UnsignedInteger64Message),
     "binary"},
    {"application/vnd.kolvenmark.varnhold.unsigned-integer-64+json", &typeid(UnsignedInteger64Message),
     "json"},
    {"application/vnd.kolvenmark.varnhold.string+binary", &typeid(StringMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.string+json", &typeid(StringMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.time+binary", &typeid(TimeMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.error+binary", &typeid(ErrorMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.error+json", &typeid(ErrorMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.authentication-request+binary",
     &typeid(AuthenticationRequestMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.authentication-request+json", &typeid(AuthenticationRequestMessage),
     "json"},
    {"application/vnd.kolvenmark.varnhold.authentication-result+binary", &typeid(AuthenticationResultMessage),
     "binary"},
    {"application/vnd.kolvenmark.varnhold.authentication-result+json", &typeid(AuthenticationResultMessage),
     "json"},
    {"application/vnd.kolvenmark.varnhold.service-name+binary", &typeid(EntityMessage<ServiceName, Message>),
     "binary"},
    {"application/vnd.kolvenmark.varnhold.service-name+json", &typeid(EntityMessage<ServiceName, Message>),
     "json"},
    {"application/vnd.kolvenmark.varnhold.service-description+binary",
     &typeid(EntityMessage<ServiceDescription, Message>), "binary"},
    {"application/vnd.kolvenmark.varnhold.service-description+json",
     &typeid(EntityMessage<ServiceDescription, Message>), "json"},
    {"application/vnd.kolvenmark.varnhold.service-version+binary",
     &typeid(EntityMessage<ServiceVersion, Message>), "binary"},
    {"application/vnd.kolvenmark.varnhold.service-version+json",
     &typeid(EntityMessage<ServiceVersion, Message>), "json"},
    {"application/vnd.kolvenmark.varnhold.service-name-list+binary",
     &typeid(EntityListMessage<ServiceName, Message>), "binary"},
    {"application/vnd.kolvenmark.varnhold.service-name-list+json",
     &typeid(EntityListMessage<ServiceName, Message>), "json"},
    {"application/vnd.kolvenmark.varnhold.service-description-list+binary",
     &typeid(EntityListMessage<ServiceDescription, Message>), "binary"},
    {"application/vnd.kolvenmark.varnhold.service-description-list+json",
     &typeid(EntityListMessage<ServiceDescription, Message>), "json"},
    {"application/vnd.kolvenmark.varnhold.binary+binary", &typeid(BinaryMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.multipart+binary", &typeid(MultipartMessage), "binary"},
    {"application/vnd.kolvenmark.varnhold.multipart+json", &typeid(MultipartMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.generic-service-1.0.boolean-1.0+json",
     &typeid(JsonDataContainerBooleanMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.generic-service-1.0.service-version-1.0+json",
     &typeid(JsonDataContainerServiceVersionMessage), "json"},
    {"application/vnd.kolvenmark.varnhold.generic-service-1.0.detailed-error-1.0+json",
     &typeid(JsonDetailedErrorMessage), "json"},
};

// Linear search for the fact matching both the row's class, by type_info equality, and its format,
// by text. Null means the catalogue holds a pair that this list does not state.
const ContentTypeFact* FindFact(const Row& row) {
    for (const ContentTypeFact& fact : ContentTypes) {
        if (*fact.type == *row.type && std::string_view(fact.format) == row.format) {
            return &fact;
        }
    }
    return nullptr;
}

}  // namespace

// Derives the totals from the rows. Distinct type names count the classes, a set of (name, format)
// pairs counts the pairs, and each pair stands for three registrations: content type, encoder and
// decoder. With 33 rows that is 3 × 33 = 99; 16 binary rows give 48 and the remaining 17 JSON rows
// give 51. The hand-written list must have one entry per pair, 33.
TEST(RegistrationTest, TheSystemHasItsStatedTotals) {
    std::set<std::string> classes;
    std::set<std::pair<std::string, std::string>> pairs;
    std::size_t binaryPairs = 0;
    for (const Row& row : Rows) {
        classes.insert(row.type->name());
        // A false second from emplace means the catalogue lists this class and format twice.
        EXPECT_TRUE(pairs.emplace(row.type->name(), row.format).second) << row.className << " " << row.format;
        binaryPairs += std::string_view(row.format) == "binary" ? 1 : 0;
    }
    EXPECT_EQ(classes.size(), 19u);
    EXPECT_EQ(pairs.size(), 33u);
    EXPECT_EQ(3 * std::size(Rows), 99u);
    EXPECT_EQ(3 * binaryPairs, 48u);
    EXPECT_EQ(3 * (std::size(Rows) - binaryPairs), 51u);
    EXPECT_EQ(std::size(ContentTypes), 33u);
}

// For each row, looks up the three extensions under keys built from the extension kind and the
// row's format. It then checks that the content-type extension answers the stated text, both as a
// string and through its view.
TEST(RegistrationTest, EveryPairHasItsThreeExtensionsAndContentType) {
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    std::size_t registrations = 0;
    for (const Row& row : Rows) {
        SCOPED_TRACE(std::string(row.className) + " " + row.format);
        const auto contentType = manager.GetExtension(
            *row.type,
            BuildMessageExtensionKey(typeid(MessageContentTypeExtension), row.format).ToStringView());
        const auto encoder = manager.GetExtension(
            *row.type, BuildMessageExtensionKey(typeid(MessageEncoderExtension), row.format).ToStringView());
        const auto decoder = manager.GetExtension(
            *row.type, BuildMessageExtensionKey(typeid(MessageDecoderExtension), row.format).ToStringView());
        // An ASSERT rather than an EXPECT because the static_cast a few lines on relies on this
        // extension being of that kind; a failure ends the whole test here.
        ASSERT_NE(dynamic_cast<MessageContentTypeExtension*>(contentType.Get()), nullptr);
        EXPECT_NE(dynamic_cast<MessageEncoderExtension*>(encoder.Get()), nullptr);
        EXPECT_NE(dynamic_cast<MessageDecoderExtension*>(decoder.Get()), nullptr);
        const auto* typeExtension = static_cast<MessageContentTypeExtension*>(contentType.Get());
        const ContentTypeFact* fact = FindFact(row);
        // An ASSERT because fact is dereferenced on the next line.
        ASSERT_NE(fact, nullptr) << "a pair that the system does not define";
        EXPECT_EQ(typeExtension->GetContentType().ToStdString(), fact->contentType);
        // The multipart decoder compares content types through the view: every extension of the library
        // keeps its text, and the view is that same text.
        EXPECT_EQ(typeExtension->GetContentTypeView(), typeExtension->GetContentType().ToStringView());
        // Counted per row so the total can be held against the hand-written list: 33 rows give 99.
        registrations += 3;
    }
    EXPECT_EQ(registrations, 3 * std::size(ContentTypes));
}

// Keeps only the catalogue entries whose type and format match some row, dropping the program's
// own entries. It then requires those entries to come in exactly the rows' order, each with its
// stated content type.
TEST(RegistrationTest, EveryPairIsInTheCatalogueInTheOrderOfTheList) {
    // The catalogue holds the library's pairs in the order of the list; an application's entries (this
    // program registers some) come among them only where their libraries loaded.
    std::vector<const MessageCatalogue::Entry*> library;
    for (const MessageCatalogue::Entry* entry : MessageCatalogue::GetEntries()) {
        const bool listed = std::any_of(std::begin(Rows), std::end(Rows), [&](const Row& row) {
            return *row.type == entry->GetType() && entry->GetFormat().GetId() == row.format;
        });
        if (listed) {
            library.push_back(entry);
        }
    }
    // An ASSERT because the loop below indexes library by the row count.
    ASSERT_EQ(library.size(), std::size(Rows));
    for (std::size_t i = 0; i < library.size(); ++i) {
        const Row& row = Rows[i];
        SCOPED_TRACE(std::string(row.className) + " " + row.format);
        EXPECT_EQ(library[i]->GetType(), *row.type);
        EXPECT_EQ(library[i]->GetFormat().GetId(), row.format);
        EXPECT_EQ(library[i]->GetContentType().ToStdString(), FindFact(row)->contentType);
    }
}

// TimeMessage has only a binary row, so none of the three extension kinds may be found for it
// under a json key.
TEST(RegistrationTest, ClassesWithoutAFormatHaveNoExtensionsInIt) {
    // The time message travels in binary only.
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    for (const std::type_info* kind : {&typeid(MessageContentTypeExtension), &typeid(MessageEncoderExtension),
                                       &typeid(MessageDecoderExtension)}) {
        EXPECT_EQ(
            manager.GetExtension(typeid(TimeMessage), BuildMessageExtensionKey(*kind, "json").ToStringView()),
            nullptr);
    }
}

// The Id and suffix constants used by the rows and keys must equal what the format singletons
// report. The Id texts are checked here to be "binary" and "json", the texts that FindFact
// compares.
TEST(RegistrationTest, FormatConstantsAreTheFormatsOwnTexts) {
    EXPECT_EQ(BinaryMessageFormat::GetInstance().GetId(), BinaryMessageFormat::Id);
    EXPECT_EQ(BinaryMessageFormat::GetInstance().GetContentTypeSuffix(),
              BinaryMessageFormat::ContentTypeSuffix);
    EXPECT_EQ(JsonMessageFormat::GetInstance().GetId(), JsonMessageFormat::Id);
    EXPECT_EQ(JsonMessageFormat::GetInstance().GetContentTypeSuffix(), JsonMessageFormat::ContentTypeSuffix);
    EXPECT_EQ(std::string_view(BinaryMessageFormat::Id), "binary");
    EXPECT_EQ(std::string_view(JsonMessageFormat::Id), "json");
}
