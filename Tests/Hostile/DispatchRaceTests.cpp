// The codec's dispatch under threads: many classes sharing the slots of one codec's cache, codecs whose
// cache starts empty while several threads fill it, and classes registered while others dispatch them.
// Every call must reach the extension of the message's own class. Built under ThreadSanitizer by the tsan
// preset; Tests/Stress runs the same stress on a weakly ordered processor.
#include <gtest/gtest.h>

#include "Support/DispatchStress.h"

TEST(HostileThreadsTest, DispatchReachesTheExtensionOfTheMessagesOwnClass) {
    constexpr int Threads = 4;
    constexpr int Rounds = 6;
    constexpr int Calls = 10000;
    const DispatchStress::Result result = DispatchStress::Run(Threads, Rounds, Calls);
    EXPECT_EQ(result.calls, std::uint64_t(Threads) * Rounds * Calls);
    EXPECT_EQ(result.wrongExtension, 0u);
    EXPECT_EQ(result.unexpectedMisses, 0u);
}

// The records the codec's cache keeps: one per registration, the same on every lookup, pairing the class
// with the extension that the plain lookup answers.
TEST(HostileDispatchTest, RegistrationRecordsPairEachClassWithItsOwnExtension) {
    DispatchStress::Prepare();
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    const auto key =
        manager.FindKey(DispatchStress::Messages::BuildMessageExtensionKey(
                            typeid(DispatchStress::Messages::MessageEncoderExtension), DispatchStress::Format)
                            .ToStringView());
    ASSERT_TRUE(key.IsValid());
    const auto& types = DispatchStress::GetShared().types;
    for (int i = 0; i < DispatchStress::FirstLateClass; ++i) {
        SCOPED_TRACE(i);
        const auto* record = manager.FindRegistration(*types[i], key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->type, types[i]);
        EXPECT_EQ(record->extension, manager.Find(*types[i], key));
        EXPECT_EQ(manager.FindRegistration(*types[i], key), record);
    }
    EXPECT_EQ(manager.FindRegistration(typeid(int), key), nullptr);
    EXPECT_EQ(manager.FindRegistration(*types[0], Varnhold::Common::ExtensionKey()), nullptr);
}
