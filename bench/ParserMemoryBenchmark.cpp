// The memory the JSON parser takes for large documents of the shapes that cost it most per byte: the peak of
// the bytes the heap holds for one parse (its buffers and the tree it answers), divided by the size of the
// document, reported as the counter bytes_per_document_byte. The time is that of one parse. The last
// benchmark is a detailed error decoded through the JSON codec, whose message keeps the tree of its payload.
//
// The peak is taken on a thread of its own, which starts without parsing buffers, by the tests' allocation
// counter (Tests/Support/AllocationCounting.cpp), which replaces the program's operators new and delete and
// its malloc: it counts only while that thread measures, and costs every other benchmark of the program one
// test of a thread-local flag per allocation. The documents are the ones whose memory the tests bound.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "Support/AllocationCounting.h"
#include "Support/DocumentShapes.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

// The most bytes the heap held at once while `work` ran on a new thread, above what it held before.
std::size_t MeasurePeak(const std::function<void()>& work) {
    std::size_t result = 0;
    std::thread([&] {
        TestSupport::AllocationCounting counting;
        work();
        counting.Stop();
        result = counting.GetPeak();
    }).join();
    return result;
}

void BM_ParserMemory(benchmark::State& state, const TestSupport::DocumentShape& shape) {
    const std::string text = shape.make(static_cast<std::size_t>(state.range(0)) << 20);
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
    const std::string data =
        TestSupport::RepeatedInArray(static_cast<std::size_t>(state.range(0)) << 20, "0");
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

// Sizes in MiB: a few, and close to the document size limit.
[[maybe_unused]] const bool registered = [] {
    for (const TestSupport::DocumentShape& shape : TestSupport::DocumentShapes()) {
        benchmark::RegisterBenchmark(("BM_ParserMemory/" + std::string(shape.name)).c_str(), BM_ParserMemory,
                                     shape)
            ->Arg(8)
            ->Arg(60)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_ParserMemory_DetailedError", BM_ParserMemory_DetailedError)
        ->Arg(8)
        ->Arg(60)
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
