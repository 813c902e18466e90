// DispatchStress: threads dispatching many message classes through one shared codec at once, checking that
// every call reaches the extension registered for the message's own class.
//
// The codec keeps a small cache of the extensions it found, shared by the threads that share it. The stress
// makes three times as many classes as the cache has slots, so classes keep taking each other's slots,
// starts every round with a new codec so that the threads race to fill its empty cache, and registers a
// third of the classes while the other threads already dispatch them (an application may register at any
// time). Each encoder extension checks the class of the message it is given and counts a call that reached
// it for another class. Used by the hostile thread tests and by the standalone program
// Tests/Stress/DispatchStressMain.cpp, which runs it on other processors.
//
//   const DispatchStress::Result result = DispatchStress::Run(4, 20, 20000);
//   ok = result.wrongExtension == 0 && result.unexpectedMisses == 0;
#pragma once

#include <atomic>
#include <barrier>
#include <cstdint>
#include <memory>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "varnhold-messages/QX/OBinaryChannel.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

namespace DispatchStress {

namespace Messages = Varnhold::Server::Communication::Messages;

// The codec's cache has 32 slots.
constexpr int Classes = 96;
// Classes from this index on are registered while the threads run.
constexpr int FirstLateClass = 64;
// A format of its own, so that no other test's registrations mix in.
constexpr const char* Format = "dispatch-stress";

template <int N>
class ProbeMessage final : public Messages::Message {};

struct Shared {
    std::atomic<std::uint64_t> wrongExtension{0};
    std::atomic<bool> registered[Classes] = {};
    std::vector<std::unique_ptr<Messages::Message>> messages;
    std::vector<const std::type_info*> types;
    bool lateDone = false;  // only the registering thread and Run's caller after join touch it
};

inline Shared& GetShared() {
    static Shared shared;
    return shared;
}

class ProbeEncoder final : public Messages::MessageEncoderExtension {
public:
    explicit ProbeEncoder(const std::type_info& type) : type_(&type) {}
    void Encode(QX::OBinaryChannel&, const Messages::Message& message) const override {
        if (typeid(message) != *type_) {
            GetShared().wrongExtension.fetch_add(1, std::memory_order_relaxed);
        }
    }

private:
    const std::type_info* type_;
};

class NullChannel final : public QX::OBinaryChannel {
public:
    void Write(const char*, unsigned int) override {}
    void Flush() override {}
    void Close() override {}
};

inline void Register(int index) {
    Shared& shared = GetShared();
    static const QX::UniString key =
        Messages::BuildMessageExtensionKey(typeid(Messages::MessageEncoderExtension), Format);
    const std::type_info& type = *shared.types[index];
    Varnhold::Common::ExtensionManager::GetInstance().Register(
        type, key, QX::Ref<Varnhold::Common::Extension, QX::AtomicCounter>(new ProbeEncoder(type)));
    shared.registered[index].store(true, std::memory_order_release);
}

template <int... N>
void MakeMessages(std::integer_sequence<int, N...>) {
    Shared& shared = GetShared();
    (shared.messages.push_back(std::make_unique<ProbeMessage<N>>()), ...);
    (shared.types.push_back(&typeid(ProbeMessage<N>)), ...);
}

// The early classes, once per process.
inline void Prepare() {
    static const bool prepared = [] {
        MakeMessages(std::make_integer_sequence<int, Classes>());
        for (int i = 0; i < FirstLateClass; ++i) {
            Register(i);
        }
        return true;
    }();
    (void)prepared;
}

struct Result {
    std::uint64_t calls = 0;
    // Calls that reached an extension registered for another class.
    std::uint64_t wrongExtension = 0;
    // Calls that found no extension although the class was registered before the call began.
    std::uint64_t unexpectedMisses = 0;
};

// Runs `rounds` rounds of `threads` threads, each making `calls` calls per round. The late classes are
// registered during the first round of the first Run in the process.
inline Result Run(int threads, int rounds, int calls) {
    Prepare();
    Shared& shared = GetShared();
    const std::uint64_t wrongBefore = shared.wrongExtension.load();
    std::atomic<std::uint64_t> misses{0};
    std::atomic<std::uint64_t> total{0};
    QX::Ref<Messages::MessageCodec, QX::AtomicCounter> codec;
    // The last thread to arrive makes a new codec, so each round starts with an empty cache.
    std::barrier start(threads, [&]() noexcept {
        codec = Messages::MessageCodecFactory::CreateCodec(QX::UniString(Format));
    });
    auto work = [&](int thread) {
        NullChannel sink;
        std::uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(thread + 1);
        for (int r = 0; r < rounds; ++r) {
            start.arrive_and_wait();
            if (thread == 0 && !shared.lateDone) {
                for (int i = FirstLateClass; i < Classes; ++i) {
                    Register(i);
                }
                shared.lateDone = true;
            }
            const Messages::MessageCodec& current = *codec;
            std::uint64_t made = 0;
            for (int c = 0; c < calls; ++c) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                const int index = static_cast<int>(state % Classes);
                const bool known = shared.registered[index].load(std::memory_order_acquire);
                try {
                    current.Encode(sink, *shared.messages[index]);
                } catch (const Messages::MessageCodecException&) {
                    if (known) {
                        misses.fetch_add(1, std::memory_order_relaxed);
                    }
                }
                ++made;
            }
            total.fetch_add(made, std::memory_order_relaxed);
            // Nobody replaces the codec before every thread is done with it.
            start.arrive_and_wait();
        }
    };
    std::vector<std::thread> pool;
    for (int thread = 0; thread < threads; ++thread) {
        pool.emplace_back(work, thread);
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    Result result;
    result.calls = total.load();
    result.wrongExtension = shared.wrongExtension.load() - wrongBefore;
    result.unexpectedMisses = misses.load();
    return result;
}

}  // namespace DispatchStress
