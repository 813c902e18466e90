// The JSON layer against simdjson's own DOM parser, which it is built on: what the tree and the channel cost.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

namespace {

// One member, so the parse benchmarks' GetSize() == 1 test picks "value" for this document.
const std::string SmallDocument = R"({"value": 7})";

// About 10 KiB of typical message content: objects with numbers, strings, flags and a short array.
std::string MakeMediumDocument() {
    std::string text = "{\"items\":[";
    // Items are appended until the text reaches 10 KiB minus 120 bytes, so the final item and the
    // closing text bring the document close to 10 KiB.
    for (int i = 0; text.size() < 10 * 1024 - 120; ++i) {
        text += (i != 0 ? "," : "") + std::string("{\"id\":") + std::to_string(i) +
                ",\"name\":\"item number " + std::to_string(i) + "\",\"price\":" + std::to_string(i) +
                ".25,\"active\":true,\"tags\":[\"a\",\"b\"]}";
    }
    // A second top-level member gives this tree two members, so the lookups read "count" instead
    // of "value".
    return text + "],\"count\":1}";
}

const std::string MediumDocument = MakeMediumDocument();

void ParseWithJDOMParser(benchmark::State& state, const std::string& text) {
    JSON::JDOMParser parser;
    for (auto _ : state) {
        // A new channel each iteration starts reading at the document's first byte; the parser
        // itself is reused across iterations.
        QX::MemoryIBinaryChannel input(text);
        const auto tree = JSON::ObjectValue::Cast(parser.Parse(input, false));
        // Reading one member of the result keeps the parse from being optimised away; the small
        // document has one member, the medium one two.
        benchmark::DoNotOptimize(tree->GetMember(tree->GetSize() == 1 ? "value" : "count").Get());
    }
    // Reporting bytes lets both parsers be compared in bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseWithSimdjson(benchmark::State& state, const std::string& text) {
    simdjson::dom::parser parser;
    // The padded copy simdjson needs is made once, outside the timed loop.
    const simdjson::padded_string padded(text);
    for (auto _ : state) {
        simdjson::dom::object object;
        // A failed parse reports an error instead of a figure.
        if (parser.parse(padded).get(object) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        simdjson::dom::element member;
        benchmark::DoNotOptimize(object[object.size() == 1 ? "value" : "count"].get(member));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JsonParseSmall_JDOMParser(benchmark::State& state) {
    ParseWithJDOMParser(state, SmallDocument);
}
void BM_JsonParseSmall_Simdjson(benchmark::State& state) {
    ParseWithSimdjson(state, SmallDocument);
}
void BM_JsonParse10KiB_JDOMParser(benchmark::State& state) {
    ParseWithJDOMParser(state, MediumDocument);
}
void BM_JsonParse10KiB_Simdjson(benchmark::State& state) {
    ParseWithSimdjson(state, MediumDocument);
}

void BM_JsonWriteSmall_SAJWriter(benchmark::State& state) {
    QX::MemoryOBinaryChannel output;
    for (auto _ : state) {
        // Clearing each iteration leaves only this iteration's document in the output.
        output.Clear();
        JSON::SAJWriter writer(output, false, 10);
        writer.WriteStartObject();
        writer.WriteMember("value", 7u);
        writer.WriteEndObject();
        benchmark::DoNotOptimize(output.GetData());
    }
}

}  // namespace

BENCHMARK(BM_JsonParseSmall_JDOMParser);
BENCHMARK(BM_JsonParseSmall_Simdjson);
BENCHMARK(BM_JsonParse10KiB_JDOMParser);
BENCHMARK(BM_JsonParse10KiB_Simdjson);
BENCHMARK(BM_JsonWriteSmall_SAJWriter);
