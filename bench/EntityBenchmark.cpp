// Round trips of a service directory (a list of 100 service descriptions: typed entries -> bytes -> typed
// entries) through our codecs and through what a user would otherwise pick: protobuf for the binary format;
// for JSON, a hand-written simdjson reader with a RapidJSON writer, RapidJSON alone, and nlohmann/json.
// Names follow BM_RoundTrip_<Workload>/<format>/<implementation>, as the value message benchmarks do.
//
// Every peer does the whole job of our codec: it writes the same document (the name one object deeper
// than the version), reads every member with an exact type check and the unsigned 32-bit range, and hands
// back typed entries. BenchSupport checks the first round trip of each before timing it.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstddef>
#include <string>

#include "BenchSupport.h"
#include "peers.pb.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using BenchSupport::Description;
using BenchSupport::Descriptions;
using BenchSupport::JsonWriter;
using BenchSupport::MakeDescriptionList;
using BenchSupport::MakeDescriptions;
using BenchSupport::NlohmannJson;
using BenchSupport::ReadDescriptions;

constexpr unsigned int EntryCount = 100;

// ---------------------------------------------------------------------------------------------------------
// The implementations. Each builds its state once, checks one round trip, then times round trips.

void RoundTripOurs(benchmark::State& state, const Messages::MessageFormat& format) {
    BenchSupport::RoundTripOurs(state, format, MakeDescriptionList(MakeDescriptions(EntryCount)));
}

void RoundTripProtobuf(benchmark::State& state) {
    const Descriptions descriptions = MakeDescriptions(EntryCount);
    varnhold::bench::ServiceDescriptionList source;
    for (const Description& entry : descriptions) {
        varnhold::bench::ServiceDescription* added = source.add_entries();
        added->set_name(entry.name);
        added->set_major_version(entry.majorVersion);
        added->set_minor_version(entry.minorVersion);
        added->set_patch_version(entry.patchVersion);
    }
    const auto sameAsInput = [&descriptions](const varnhold::bench::ServiceDescriptionList& decoded) {
        bool same = decoded.entries_size() == static_cast<int>(descriptions.size());
        for (int i = 0; same && i < decoded.entries_size(); ++i) {
            const auto& entry = decoded.entries(i);
            const Description& expected = descriptions[static_cast<std::size_t>(i)];
            same = entry.name() == expected.name && entry.major_version() == expected.majorVersion &&
                   entry.minor_version() == expected.minorVersion &&
                   entry.patch_version() == expected.patchVersion;
        }
        return same;
    };
    BenchSupport::RoundTripProtobuf(
        state, source, [](const varnhold::bench::ServiceDescriptionList&) { return true; }, sameAsInput);
}

void RoundTripSimdjsonRapidjson(benchmark::State& state) {
    const Descriptions input = MakeDescriptions(EntryCount);
    Descriptions decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    simdjson::dom::parser parser;
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        BenchSupport::WriteDocument(writer, input);
        BenchSupport::PadForSimdjson(buffer);
        simdjson::dom::array array;
        return writer.IsComplete() &&
               !parser.parse(buffer.GetString(), buffer.GetSize(), false).get_array().get(array) &&
               ReadDescriptions(array, decoded);
    };
    const auto makeOurs = [&input] { return MakeDescriptionList(input); };
    const bool succeeded = roundTrip();
    if (BenchSupport::CheckJsonPeer(state, "simdjson+rapidjson", makeOurs, BenchSupport::Written(buffer),
                                    succeeded, decoded == input)) {
        BenchSupport::TimeRoundTrips(state, "simdjson+rapidjson", roundTrip, &decoded);
    }
}

void RoundTripRapidjson(benchmark::State& state) {
    const Descriptions input = MakeDescriptions(EntryCount);
    Descriptions decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    // Large enough for the whole directory, so that no parse goes back to the heap for another chunk.
    BenchSupport::RapidjsonPool pool(256 * 1024, 16 * 1024);
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        BenchSupport::WriteDocument(writer, input);
        const BenchSupport::PooledDocument* document =
            BenchSupport::ParseRapidjson(pool, BenchSupport::Written(buffer));
        return writer.IsComplete() && document != nullptr && ReadDescriptions(*document, decoded);
    };
    const auto makeOurs = [&input] { return MakeDescriptionList(input); };
    const bool succeeded = roundTrip();
    if (!BenchSupport::CheckJsonPeer(state, "rapidjson", makeOurs, BenchSupport::Written(buffer), succeeded,
                                     decoded == input)) {
        return;
    }
    if (pool.Outgrown()) {
        state.SkipWithError("rapidjson: the document outgrew the reused storage");
        return;
    }
    BenchSupport::TimeRoundTrips(state, "rapidjson", roundTrip, &decoded);
}

void RoundTripNlohmann(benchmark::State& state) {
    const Descriptions input = MakeDescriptions(EntryCount);
    Descriptions decoded;
    std::string bytes;
    NlohmannJson document;
    const auto roundTrip = [&] {
        BenchSupport::Dump(BenchSupport::ToNlohmann(input), bytes);
        return BenchSupport::ParseNlohmann(bytes, document) && ReadDescriptions(document, decoded);
    };
    const auto makeOurs = [&input] { return MakeDescriptionList(input); };
    const bool succeeded = roundTrip();
    if (BenchSupport::CheckJsonPeer(state, "nlohmann", makeOurs, bytes, succeeded, decoded == input)) {
        BenchSupport::TimeRoundTrips(state, "nlohmann", roundTrip, &decoded);
    }
}

// ---------------------------------------------------------------------------------------------------------

[[maybe_unused]] const bool registered = [] {
    const std::string prefix = "BM_RoundTrip_ServiceDescriptionList100";
    benchmark::RegisterBenchmark((prefix + "/binary/ours").c_str(), [](benchmark::State& state) {
        RoundTripOurs(state, Messages::BinaryMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark((prefix + "/binary/protobuf").c_str(), RoundTripProtobuf);
    benchmark::RegisterBenchmark((prefix + "/json/ours").c_str(), [](benchmark::State& state) {
        RoundTripOurs(state, Messages::JsonMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark((prefix + "/json/simdjson+rapidjson").c_str(), RoundTripSimdjsonRapidjson);
    benchmark::RegisterBenchmark((prefix + "/json/rapidjson").c_str(), RoundTripRapidjson);
    benchmark::RegisterBenchmark((prefix + "/json/nlohmann").c_str(), RoundTripNlohmann);
    return true;
}();

}  // namespace
