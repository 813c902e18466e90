// Base64 throughput of Varnhold::Common::Base64 against libsodium, for 64 KiB and 1 MiB of bytes.
// Both directions count the binary bytes, so encode and decode figures compare directly.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "varnhold-messages/Varnhold/Common/Base64.h"

#ifdef VARNHOLD_BENCH_HAVE_SODIUM
#include <sodium.h>
#endif

namespace {

using Varnhold::Common::Base64;
using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using Text = Varnhold::Commons::DataBuffer<char>;

// Fills `size` bytes from a Mersenne Twister with a fixed seed, so every run and every
// implementation gets the same input; each 32-bit draw keeps only its low byte.
Bytes MakeBytes(std::size_t size) {
    std::mt19937 random(42);
    Bytes bytes(static_cast<unsigned int>(size));
    for (unsigned int index = 0; index < bytes.GetSize(); ++index) {
        bytes.GetData()[index] = static_cast<unsigned char>(random());
    }
    return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
    const Bytes bytes = MakeBytes(static_cast<std::size_t>(state.range(0)));
    // Declared outside the loop, so each iteration encodes into the same buffer instead of a fresh
    // one.
    Text text;
    for (auto _ : state) {
        Base64::Encode(bytes, text);
        benchmark::DoNotOptimize(text.GetData());
        // DoNotOptimize on the output plus ClobberMemory keep the compiler from dropping the
        // encoding as unused work.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// 64 << 10 is 65536 bytes and 1 << 20 is 1048576 bytes.
BENCHMARK(BM_Base64Encode)->Arg(64 << 10)->Arg(1 << 20);

void BM_Base64Decode(benchmark::State& state) {
    // The text is made once, before timing, by our encoder, so the loop times decoding alone; the
    // sodium decode benchmark reads the same text.
    const Text text = Base64::Encode(MakeBytes(static_cast<std::size_t>(state.range(0))));
    Bytes bytes;
    for (auto _ : state) {
        // A refused decode ends the run with an error, so no figure is reported for a decoder that
        // fails.
        if (!Base64::Decode(text, bytes)) {
            state.SkipWithError("refused its own text");
            break;
        }
        benchmark::DoNotOptimize(bytes.GetData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64Decode)->Arg(64 << 10)->Arg(1 << 20);

#ifdef VARNHOLD_BENCH_HAVE_SODIUM

void BM_SodiumBase64Encode(benchmark::State& state) {
    // sodium_init answers a negative value only on failure, and it must succeed before the other
    // libsodium calls.
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const Bytes bytes = MakeBytes(static_cast<std::size_t>(state.range(0)));
    // The encoded length counts the terminating NUL: for 65536 bytes, 4 × ceil(65536 / 3) = 87384
    // characters plus 1 gives 87385.
    std::string text(sodium_base64_ENCODED_LEN(bytes.GetSize(), sodium_base64_VARIANT_ORIGINAL), '\0');
    for (auto _ : state) {
        sodium_bin2base64(text.data(), text.size(), bytes.GetData(), bytes.GetSize(),
                          sodium_base64_VARIANT_ORIGINAL);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SodiumBase64Encode)->Arg(64 << 10)->Arg(1 << 20);

void BM_SodiumBase64Decode(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const Text text = Base64::Encode(MakeBytes(static_cast<std::size_t>(state.range(0))));
    // Sized to exactly the binary length, so the decoded bytes must fit in range(0).
    std::vector<unsigned char> bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t size = 0;
        // With no characters to ignore and no end pointer, the whole text must decode; anything
        // else answers nonzero.
        if (sodium_base642bin(bytes.data(), bytes.size(), text.GetData(), text.GetSize(), nullptr, &size,
                              nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
            state.SkipWithError("libsodium refused the text");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SodiumBase64Decode)->Arg(64 << 10)->Arg(1 << 20);

#endif

}  // namespace
