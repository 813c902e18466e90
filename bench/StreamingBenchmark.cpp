// A large opaque payload (64 MiB of random bytes) streamed through a binary message: encoded from a byte
// buffer into memory, then decoded from that memory straight into another memory channel. The baseline is
// the least any such transfer costs, one memcpy of the payload into a buffer that already exists; the
// difference is what the message layer adds (size field, copies through the contents' channels).
//
// Every buffer is allocated and touched once before timing, so page faults stay out of the figures. The
// payload is never copied to set an iteration up: it is swapped into a fresh content and back out again.
// Before timing, each implementation makes one transfer whose output must equal the payload.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <random>
#include <string>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageOBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using Payload = Varnhold::Commons::DataBuffer<unsigned char>;

constexpr unsigned int PayloadSize = 64u << 20;
// The binary encoding puts the payload's size (a 32-bit number) in front of it.
constexpr unsigned int SizeFieldSize = 4;

// Random bytes, so that nothing along the way can profit from a pattern; made once for all benchmarks.
Payload& SharedPayload() {
    static Payload payload = [] {
        Payload bytes(PayloadSize);
        std::mt19937_64 generator(0x5eed);
        for (unsigned int offset = 0; offset < PayloadSize; offset += sizeof(std::uint64_t)) {
            const std::uint64_t word = generator();
            std::memcpy(bytes.GetData() + offset, &word, sizeof word);
        }
        return bytes;
    }();
    return payload;
}

bool EqualsPayload(const char* data, std::size_t size) {
    const Payload& payload = SharedPayload();
    return size == payload.GetSize() && std::memcmp(data, payload.GetData(), size) == 0;
}

void StreamOurs(benchmark::State& state) {
    Payload& payload = SharedPayload();
    const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    QX::MemoryOBinaryChannel encoded;
    encoded.Reserve(std::size_t(PayloadSize) + SizeFieldSize);
    QX::MemoryOBinaryChannel decoded;
    decoded.Reserve(PayloadSize);
    const auto transfer = [&] {
        // A content is consumed by reading it, so every encode takes a fresh one; the payload only passes
        // through it (swapped in, swapped back after), even when the encode fails.
        const auto content = QX::MakeRef<Messages::BinaryMessageByteBufferContent, QX::Counter>();
        Payload& held = content->GetData();
        held.Swap(payload);
        try {
            encoded.Clear();
            codec->Encode(encoded, Messages::BinaryMessage(content));
        } catch (...) {
            held.Swap(payload);
            throw;
        }
        held.Swap(payload);

        QX::MemoryIBinaryChannel input(encoded.GetData(), encoded.GetSize());
        decoded.Clear();
        Messages::BinaryMessage message(
            QX::MakeRef<Messages::BinaryMessageOBinaryChannelContent, QX::Counter>(decoded));
        codec->Decode(input, message);
    };
    try {
        transfer();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: transfer failed: ") + failure.what()).c_str());
        return;
    }
    if (encoded.GetSize() != std::size_t(PayloadSize) + SizeFieldSize ||
        !EqualsPayload(decoded.GetData(), decoded.GetSize())) {
        state.SkipWithError("ours: the decoded bytes differ from the payload");
        return;
    }
    for (auto _ : state) {
        transfer();
        benchmark::DoNotOptimize(decoded.GetData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PayloadSize);
}

void StreamMemcpy(benchmark::State& state) {
    const Payload& payload = SharedPayload();
    Payload target(PayloadSize);
    const auto transfer = [&] { std::memcpy(target.GetData(), payload.GetData(), PayloadSize); };
    transfer();
    if (!EqualsPayload(reinterpret_cast<const char*>(target.GetData()), target.GetSize())) {
        state.SkipWithError("memcpy: the copied bytes differ from the payload");
        return;
    }
    for (auto _ : state) {
        transfer();
        benchmark::DoNotOptimize(target.GetData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PayloadSize);
}

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("BM_Stream64MiB/binary/ours", StreamOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Stream64MiB/binary/memcpy", StreamMemcpy)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
