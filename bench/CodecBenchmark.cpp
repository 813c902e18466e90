// The cost of the codec's dispatch: GetContentType alone, and an encode/decode round trip of a small
// message, on one thread and on two threads sharing one codec.
#include <benchmark/benchmark.h>

#include "QX/IChannelX.h"
#include "QX/MemoryIBinaryChannel.h"
#include "QX/MemoryOBinaryChannel.h"
#include "QX/OChannelX.h"
#include "Server/Communication/Messages/BinaryMessageFormat.h"
#include "Server/Communication/Messages/MessageCodecFactory.h"
#include "Server/Communication/Messages/MessageContentTypeExtension.h"
#include "Server/Communication/Messages/MessageDecoderExtension.h"
#include "Server/Communication/Messages/MessageEncoderExtension.h"
#include "Server/Communication/Messages/MessageExtensionRegistrator.h"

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
        QX::OChannelX(channel, QX::GetNetworkByteOrderOProtocolX()).Write(static_cast<const CounterMessage&>(message).value);
    }
};
class CounterDecoder final : public Messages::MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Messages::Message& message) const override {
        static_cast<CounterMessage&>(message).value = QX::IChannelX(channel, QX::GetNetworkByteOrderIProtocolX()).ReadUInt32();
    }
};

const Messages::MessageExtensionRegistrator<CounterMessage, CounterContentType, Messages::MessageContentTypeExtension>
    counterContentType("binary");
const Messages::MessageExtensionRegistrator<CounterMessage, CounterEncoder, Messages::MessageEncoderExtension>
    counterEncoder("binary");
const Messages::MessageExtensionRegistrator<CounterMessage, CounterDecoder, Messages::MessageDecoderExtension>
    counterDecoder("binary");

const Messages::MessageCodec& SharedCodec() {
    static const auto codec = Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    return *codec;
}

void BM_Dispatch_GetContentType(benchmark::State& state) {
    const Messages::MessageCodec& codec = SharedCodec();
    const CounterMessage message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec.GetContentType(message));
    }
}
BENCHMARK(BM_Dispatch_GetContentType)->Threads(1)->Threads(2);

void BM_Dispatch_RoundTrip(benchmark::State& state) {
    const Messages::MessageCodec& codec = SharedCodec();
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
    if (decoded.value != 7) {
        state.SkipWithError("round trip lost the value");
    }
}
BENCHMARK(BM_Dispatch_RoundTrip)->Threads(1)->Threads(2);

}  // namespace
