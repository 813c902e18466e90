// A registration that the extension manager refuses is not lost: the registrator's constructor drops the
// answer (loading goes on), but the manager keeps the refused (class, key) pair. The library registers no
// pair twice; a test or an application may, and is told through the manager rather than by an assertion
// (the library's own registrators assert in builds without NDEBUG, see MessageExtensionRegistrator.h).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace Messages = Varnhold::Server::Communication::Messages;
using Varnhold::Common::ExtensionManager;

namespace {

// A class of the test program with one registration, made at load like the library's own.
class RegisteredOnceMessage final : public Messages::Message {};
class RegisteredOnceEncoder final : public Messages::MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel&, const Messages::Message&) const override {}
};
using RegisteredOnceRegistrator =
    Messages::MessageExtensionRegistrator<RegisteredOnceMessage, RegisteredOnceEncoder,
                                          Messages::MessageEncoderExtension>;
RegisteredOnceRegistrator registeredOnce("json");

using TypeAndKey = std::pair<std::string, std::string>;

std::set<TypeAndKey> RefusedRegistrations() {
    std::set<TypeAndKey> refused;
    ExtensionManager::GetInstance().EnumerateRefused(
        [&](const std::type_info& type, const QX::UniString& key) {
            refused.emplace(type.name(), key.ToStdString());
        });
    return refused;
}

}  // namespace

// Every class whose content-type extension names one of the library's content types was registered without
// a refusal, in either format.
TEST(RegistrationRefusalTest, TheLibraryRegistersEachPairOnce) {
    const std::set<TypeAndKey> refused = RefusedRegistrations();
    std::set<std::string> libraryClasses;
    ExtensionManager::GetInstance().Enumerate(
        [&](const std::type_info& type, const QX::UniString&,
            const QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter>& extension) {
            const auto* contentType =
                dynamic_cast<const Messages::MessageContentTypeExtension*>(extension.Get());
            if (contentType != nullptr && contentType->GetContentType().ToStringView().starts_with(
                                              "application/vnd.kolvenmark.varnhold.")) {
                libraryClasses.insert(type.name());
            }
        });
    EXPECT_GE(libraryClasses.size(), 19u);
    for (const TypeAndKey& pair : refused) {
        EXPECT_EQ(libraryClasses.count(pair.first), 0u) << pair.first << " " << pair.second;
    }
}

TEST(RegistrationRefusalTest, ARefusedRegistrationIsKeptByTheManager) {
    auto& manager = ExtensionManager::GetInstance();
    const QX::UniString key =
        Messages::BuildMessageExtensionKey(typeid(Messages::MessageEncoderExtension), "json");
    const auto* first = dynamic_cast<RegisteredOnceEncoder*>(RegisteredOnceMessage().GetExtension(key).Get());
    ASSERT_NE(first, nullptr);
    const std::size_t refusedBefore = manager.GetRefusedCount();
    const std::size_t countBefore = manager.GetCount();

    // A second registrator of the pair: its constructor raises nothing and asserts nothing.
    { const RegisteredOnceRegistrator again("json"); }
    // The registration operation called again answers the refusal.
    EXPECT_FALSE(registeredOnce.Register(manager));

    EXPECT_EQ(manager.GetRefusedCount(), refusedBefore + 2);
    EXPECT_EQ(RefusedRegistrations().count({typeid(RegisteredOnceMessage).name(), key.ToStdString()}), 1u);
    EXPECT_EQ(manager.GetCount(), countBefore);
    EXPECT_EQ(RegisteredOnceMessage().GetExtension(key).Get(), first) << "the first registration stays";
}
