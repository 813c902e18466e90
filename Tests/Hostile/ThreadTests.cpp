// Threads sharing what the library shares: codecs, the format singletons and the extension registry. Four
// threads encode and decode every class in both formats at once, each with its own messages and channels,
// through the shared codecs and through codecs they make themselves, while one of them also registers new
// extensions. Built under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "HostileTestSupport.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

using namespace HostileTest;

namespace {

constexpr int Threads = 4;
constexpr int Rounds = 40;
constexpr int Registrations = 48;

class ThreadProbe final : public Varnhold::Common::Extension {};

// Each registration of the registering thread goes to a class of its own.
template <int N>
struct ProbeClass {};

QX::UniString ProbeKey(int n) {
    return QX::UniString("hostile.threads." + std::to_string(n));
}

template <int... N>
void RegisterProbes(std::integer_sequence<int, N...>) {
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    (manager.Register(typeid(ProbeClass<N>), ProbeKey(N),
                      QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter>(new ThreadProbe())),
     ...);
}

template <int... N>
int CountProbes(std::integer_sequence<int, N...>) {
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    const bool found[] = {
        !manager.GetExtension(typeid(ProbeClass<N>), ProbeKey(N).ToStringView()).IsNull()...};
    return static_cast<int>(std::count(std::begin(found), std::end(found), true));
}

// A codec of the pair's format made now: from the format singleton in even rounds, from its id in odd ones.
QX::Ref<Messages::MessageCodec, QX::AtomicCounter> MakeCodec(const Pair& pair, int round) {
    const bool binary = pair.format == WireFormat::Binary;
    if (round % 2 == 1) {
        return Messages::MessageCodecFactory::CreateCodec(QX::UniString(binary ? "binary" : "json"));
    }
    if (binary) {
        return Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    }
    return Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
}

// One thread's work; answers the first mismatch it met, or the empty text.
std::string Work(int thread, const std::vector<std::string>& expected, std::latch& start) {
    const std::vector<Pair>& pairs = AllPairs();
    auto& manager = Varnhold::Common::ExtensionManager::GetInstance();
    start.arrive_and_wait();
    if (thread == 0) {
        RegisterProbes(std::make_integer_sequence<int, Registrations>());
    }
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t step = 0; step < pairs.size(); ++step) {
            // The threads start at different classes, so different extensions are looked up at once.
            const std::size_t index = (step + static_cast<std::size_t>(thread) * 7) % pairs.size();
            const Pair& pair = pairs[index];
            const bool binary = pair.format == WireFormat::Binary;
            const auto made = MakeCodec(pair, round);
            const Messages::MessageCodec* const codecs[] = {&pair.Codec(), made.Get()};
            for (const Messages::MessageCodec* codec : codecs) {
                const auto sample = pair.makeSample();
                if (codec->GetContentType(*sample).ToStdString() != pair.GetContentType()) {
                    return pair.GetName() + ": content type";
                }
                const std::string bytes = Encode(*codec, *sample);
                if (bytes != expected[index]) {
                    return pair.GetName() + ": encoding";
                }
                const auto target = pair.makeTarget();
                QX::MemoryIBinaryChannel input(bytes);
                codec->Decode(input, *target);
                if (Encode(*codec, *target) != bytes) {
                    return pair.GetName() + ": decoded message";
                }
            }
            const QX::UniString key = Messages::BuildMessageExtensionKey(
                typeid(Messages::MessageDecoderExtension), binary ? "binary" : "json");
            if (pair.makeTarget()->GetExtension(key).IsNull() ||
                pair.makeTarget()->FindExtension(manager.FindKey(key.ToStringView())) == nullptr) {
                return pair.GetName() + ": registry lookup";
            }
        }
    }
    return {};
}

}  // namespace

TEST(HostileThreadsTest, ThreadsShareCodecsFormatsAndTheRegistry) {
    std::vector<std::string> expected;
    for (const Pair& pair : AllPairs()) {
        expected.push_back(SampleEncoding(pair));
    }
    std::latch start(Threads);
    std::vector<std::string> failures(Threads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < Threads; ++thread) {
        threads.emplace_back([&, thread] {
            try {
                failures[thread] = Work(thread, expected, start);
            } catch (const QXException& e) {
                failures[thread] = std::string(e.GetName()) + ": " + e.GetMessage().ToStdString();
            } catch (const std::exception& e) {
                failures[thread] = e.what();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int thread = 0; thread < Threads; ++thread) {
        EXPECT_EQ(failures[thread], "") << "thread " << thread;
    }
    EXPECT_EQ(CountProbes(std::make_integer_sequence<int, Registrations>()), Registrations);
}
