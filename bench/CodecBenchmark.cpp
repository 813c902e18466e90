// The codec under threads. The dispatch alone (GetContentType, and the round trip of a message that the
// benchmark program registers itself) and the scaling of a real message's round trip, named
// BM_Scaling/<format>/ours, each on one thread and on two threads sharing one codec. Every figure is in
// real time and counts items, so that items_per_second is the throughput of all threads together: when the
// codec scales, two threads give about twice the one-thread figure.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageExtensionRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

// A message registered by the benchmark program itself, so that the figures show the dispatch alone.
class CounterMessage final : public Messages::Message {
public:
    unsigned int value = 0;
};

class CounterContentType final : public Messages::MessageContentTypeExtension {
public:
    QX::UniString GetContentType() const override { return QX::UniString("application/x-counter+binary"); }
};
class CounterEncoder final : public Messages::MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Messages::Message& message) const override {
        QX::OChannelX(channel, QX::GetNetworkByteOrderOProtocolX())
            .Write(static_cast<const CounterMessage&>(message).value);
    }
};
class CounterDecoder final : public Messages::MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Messages::Message& message) const override {
        static_cast<CounterMessage&>(message).value =
            QX::IChannelX(channel, QX::GetNetworkByteOrderIProtocolX()).ReadUInt32();
    }
};

const Messages::MessageExtensionRegistrator<CounterMessage, CounterContentType,
                                            Messages::MessageContentTypeExtension>
    counterContentType("binary");
const Messages::MessageExtensionRegistrator<CounterMessage, CounterEncoder, Messages::MessageEncoderExtension>
    counterEncoder("binary");
const Messages::MessageExtensionRegistrator<CounterMessage, CounterDecoder, Messages::MessageDecoderExtension>
    counterDecoder("binary");

// One codec per format for the whole program, created by the first thread that asks and then shared by all,
// as a server's workers share theirs.
const Messages::MessageCodec& SharedBinaryCodec() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    return *codec;
}

const Messages::MessageCodec& SharedJsonCodec() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return *codec;
}

void BM_Dispatch_GetContentType(benchmark::State& state) {
    const Messages::MessageCodec& codec = SharedBinaryCodec();
    const CounterMessage message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.GetContentType(message));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Dispatch_GetContentType)->Threads(1)->Threads(2)->UseRealTime();

void BM_Dispatch_RoundTrip(benchmark::State& state) {
    const Messages::MessageCodec& codec = SharedBinaryCodec();
    QX::MemoryOBinaryChannel output(64);
    CounterMessage message;
    message.value = 7;
    CounterMessage decoded;
    for (auto _ : state) {
        output.Clear();
        codec.Encode(output, message);
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec.Decode(input, decoded);
        benchmark::DoNotOptimize(decoded.value);
    }
    state.SetItemsProcessed(state.iterations());
    if (decoded.value != 7) {
        state.SkipWithError("round trip lost the value");
    }
}
BENCHMARK(BM_Dispatch_RoundTrip)->Threads(1)->Threads(2)->UseRealTime();

// The round trip of a small real message through the shared codec; each thread has its own channels and
// messages. The first round trip is checked before timing; after a failure the timing loop runs no
// iteration, but every thread still enters it, because the threads wait for each other there.
void Scaling(benchmark::State& state, const Messages::MessageCodec& codec) {
    QX::MemoryOBinaryChannel output(64);
    const Messages::UnsignedInteger32Message message(4000000000u);
    Messages::UnsignedInteger32Message decoded;
    const auto roundTrip = [&] {
        output.Clear();
        codec.Encode(output, message);
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec.Decode(input, decoded);
    };
    try {
        roundTrip();
        if (!(decoded == message)) {
            state.SkipWithError("ours: the decoded value differs from the input");
        }
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: round trip failed: ") + failure.what()).c_str());
    }
    for (auto _ : state) {
        roundTrip();
        benchmark::DoNotOptimize(&decoded);
    }
    state.SetItemsProcessed(state.iterations());
}

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("BM_Scaling/binary/ours",
                                 [](benchmark::State& state) { Scaling(state, SharedBinaryCodec()); })
        ->Threads(1)
        ->Threads(2)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Scaling/json/ours",
                                 [](benchmark::State& state) { Scaling(state, SharedJsonCodec()); })
        ->Threads(1)
        ->Threads(2)
        ->UseRealTime();
    return true;
}();

}  // namespace
