// The memory the JSON parser takes for large documents of the shapes that cost it most per byte: the peak of
// the bytes the heap holds for one parse (its buffers and the tree it answers), divided by the size of the
// document, reported as the counter bytes_per_document_byte. The time is that of one parse. The last shape
// is a detailed error decoded through the JSON codec, whose message keeps the tree of its payload.
//
// The peak is taken on a thread of its own, which starts without parsing buffers, through the replacement
// operators new and delete below: they count only while that thread measures, and cost every other
// benchmark of the program one test of a thread-local flag per allocation.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

constinit thread_local bool measuring = false;
constinit thread_local std::ptrdiff_t held = 0;
constinit thread_local std::ptrdiff_t peak = 0;

void* Allocate(std::size_t size) noexcept {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (measuring && memory != nullptr) {
        held += static_cast<std::ptrdiff_t>(malloc_usable_size(memory));
        peak = std::max(peak, held);
    }
    return memory;
}

void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void Deallocate(void* memory) noexcept {
    if (measuring && memory != nullptr) {
        held -= static_cast<std::ptrdiff_t>(malloc_usable_size(memory));
    }
    std::free(memory);
}

// The most bytes the heap held at once while `work` ran on a new thread, above what it held before.
std::size_t MeasurePeak(const std::function<void()>& work) {
    std::ptrdiff_t result = 0;
    std::thread([&] {
        held = 0;
        peak = 0;
        measuring = true;
        work();
        measuring = false;
        result = peak;
    }).join();
    return static_cast<std::size_t>(result);
}

// A document of about `size` bytes: an array of `item` repeated, or, for members, an object of members
// with short distinct names.
std::string Repeated(std::size_t size, const std::string& item) {
    std::string text = "[";
    text.reserve(size + item.size() + 2);
    while (text.size() + item.size() + 2 <= size) {
        text += item;
        text += ',';
    }
    text.back() = ']';
    return text;
}

std::string Members(std::size_t size) {
    static constexpr char Letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text = "{";
    text.reserve(size + 16);
    for (std::size_t index = 0; text.size() + 12 <= size; ++index) {
        text += '"';
        std::size_t rest = index;
        do {
            text += Letters[rest % 62];
            rest /= 62;
        } while (rest != 0);
        text += "\":0,";
    }
    text.back() = '}';
    return text;
}

// Arrays nested to the nesting limit, innermost empty, repeated inside the outermost array.
std::string Nested(std::size_t size) {
    const unsigned int depth = JSON::JDOMParser::MaxNestingDepth - 1;
    return Repeated(size, std::string(depth, '[') + std::string(depth, ']'));
}

std::string MakeDocument(int shape, std::size_t size) {
    switch (shape) {
        case 0:
            return Repeated(size, "0");
        case 1:
            return Repeated(size, "[]");
        case 2:
            return Repeated(size, "{}");
        case 3:
            return Repeated(size, "\"a\"");
        case 4:
            return Members(size);
        default:
            return Nested(size);
    }
}

void BM_ParserMemory(benchmark::State& state, int shape) {
    const std::string text = MakeDocument(shape, static_cast<std::size_t>(state.range(0)) << 20);
    JSON::JDOMParser parser;
    const std::size_t most = MeasurePeak([&] { (void)parser.Parse(text); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Parse(text).Get());
    }
    state.counters["bytes_per_document_byte"] = static_cast<double>(most) / static_cast<double>(text.size());
    state.counters["peak_MiB"] = static_cast<double>(most) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A detailed error whose details carry an array of zeros, decoded by the JSON codec into a message.
void BM_ParserMemory_DetailedError(benchmark::State& state) {
    const std::string data = Repeated(static_cast<std::size_t>(state.range(0)) << 20, "0");
    const auto codec = Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    std::string encoded;
    {
        const Messages::JsonDetailedErrorMessage error(
            503, QX::UniString("Lookup failed."),
            Messages::JsonDetailedErrorMessage::Details(
                QX::UniString("Details."), QX::UniString("GenericError"), QX::UniString("application/json"),
                JSON::JDOMParser().Parse(data)));
        QX::MemoryOBinaryChannel output;
        codec->Encode(output, error);
        encoded = output.ToString();
    }
    const auto decode = [&] {
        Messages::JsonDetailedErrorMessage decoded;
        QX::MemoryIBinaryChannel input(encoded);
        codec->Decode(input, decoded);
        benchmark::DoNotOptimize(decoded.GetDetails().data.Get());
    };
    const std::size_t most = MeasurePeak(decode);
    for (auto _ : state) {
        decode();
    }
    state.counters["bytes_per_document_byte"] =
        static_cast<double>(most) / static_cast<double>(encoded.size());
    state.counters["peak_MiB"] = static_cast<double>(most) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.size()));
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    Deallocate(memory);
}
void operator delete[](void* memory) noexcept {
    Deallocate(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    Deallocate(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Deallocate(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Deallocate(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    Deallocate(memory);
}
#pragma GCC diagnostic pop

// Sizes in MiB: a few, and close to the document size limit.
BENCHMARK_CAPTURE(BM_ParserMemory, numbers, 0)->Arg(8)->Arg(60)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserMemory, empty_arrays, 1)
    ->Arg(8)
    ->Arg(60)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserMemory, empty_objects, 2)
    ->Arg(8)
    ->Arg(60)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserMemory, short_strings, 3)
    ->Arg(8)
    ->Arg(60)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserMemory, members, 4)->Arg(8)->Arg(60)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserMemory, deep_nesting, 5)
    ->Arg(8)
    ->Arg(60)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserMemory_DetailedError)->Arg(8)->Arg(60)->Iterations(2)->Unit(benchmark::kMillisecond);
