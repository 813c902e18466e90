// Every (message class, format) pair of the catalogue has its three extensions registered, under keys
// built from the format, and names the content type "application/vnd.kolvenmark.varnhold.<type>+<format>".
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <typeinfo>

#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace Messages = Varnhold::Server::Communication::Messages;
using namespace Messages;

namespace {

struct Pair {
    const std::type_info* type;
    const char* format;
    const char* className;
    const char* typeName;
};

#define VARNHOLD_FORMAT_ID_Binary "binary"
#define VARNHOLD_FORMAT_ID_Json "json"
const Pair kCatalogue[] = {
#define VARNHOLD_MESSAGE(Format, Class, TypeName) {&typeid(Class), VARNHOLD_FORMAT_ID_##Format, #Class, TypeName},
#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, TypeName) \
    {&typeid(Template<::Communication::Entity, Message>), VARNHOLD_FORMAT_ID_##Format, #Template "<" #Entity ">", TypeName},
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
};

// The (class, format) pairs that exist so far; every pair holds three registrations.
constexpr std::size_t kExpectedPairs = 33;

}  // namespace

TEST(RegistrationTest, CatalogueListsEachPairOnce) {
    EXPECT_EQ(std::size(kCatalogue), kExpectedPairs);
    // 16 classes travel in binary (48 registrations) and 17 in JSON (51).
    const auto binary = std::count_if(std::begin(kCatalogue), std::end(kCatalogue),
                                      [](const Pair& pair) { return std::string_view(pair.format) == "binary"; });
    EXPECT_EQ(3 * binary, 48);
    EXPECT_EQ(3 * (std::ssize(kCatalogue) - binary), 51);
    std::set<std::pair<std::string, std::string>> seen;
    for (const Pair& pair : kCatalogue) {
        EXPECT_TRUE(seen.emplace(pair.type->name(), pair.format).second) << pair.className << " " << pair.format;
    }
}

TEST(RegistrationTest, EveryPairHasItsThreeExtensionsAndContentType) {
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    std::size_t registrations = 0;
    for (const Pair& pair : kCatalogue) {
        SCOPED_TRACE(std::string(pair.className) + " " + pair.format);
        const auto contentType = manager.GetExtension(
            *pair.type, BuildMessageExtensionKey(typeid(MessageContentTypeExtension), pair.format).ToStringView());
        const auto encoder = manager.GetExtension(
            *pair.type, BuildMessageExtensionKey(typeid(MessageEncoderExtension), pair.format).ToStringView());
        const auto decoder = manager.GetExtension(
            *pair.type, BuildMessageExtensionKey(typeid(MessageDecoderExtension), pair.format).ToStringView());
        ASSERT_NE(dynamic_cast<MessageContentTypeExtension*>(contentType.Get()), nullptr);
        EXPECT_NE(dynamic_cast<MessageEncoderExtension*>(encoder.Get()), nullptr);
        EXPECT_NE(dynamic_cast<MessageDecoderExtension*>(decoder.Get()), nullptr);
        const auto* typeExtension = static_cast<MessageContentTypeExtension*>(contentType.Get());
        EXPECT_EQ(typeExtension->GetContentType().ToStdString(),
                  std::string("application/vnd.kolvenmark.varnhold.") + pair.typeName + "+" + pair.format);
        // The multipart decoder compares content types through the view: every extension of the library
        // keeps its text, and the view is that same text.
        EXPECT_EQ(typeExtension->GetContentTypeView(), typeExtension->GetContentType().ToStringView());
        registrations += 3;
    }
    EXPECT_EQ(registrations, 3 * kExpectedPairs);
}

TEST(RegistrationTest, ClassesWithoutAFormatHaveNoExtensionsInIt) {
    // The time message travels in binary only.
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    for (const std::type_info* kind : {&typeid(MessageContentTypeExtension), &typeid(MessageEncoderExtension),
                                       &typeid(MessageDecoderExtension)}) {
        EXPECT_EQ(manager.GetExtension(typeid(TimeMessage), BuildMessageExtensionKey(*kind, "json").ToStringView()),
                  nullptr);
    }
}
