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
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "Communication/ServiceDescription.h"
#include "Server/Communication/Messages/BinaryMessageFormat.h"
#include "Server/Communication/Messages/EntityListMessage.h"
#include "Server/Communication/Messages/JsonMessageFormat.h"
#include "peers.pb.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using BenchSupport::FindObject;
using BenchSupport::JsonWriter;
using BenchSupport::NlohmannJson;
using BenchSupport::ReadMember;
using BenchSupport::WriteKey;
using DescriptionListMessage =
    Messages::EntityListMessage<::Communication::ServiceDescription, Messages::Message>;

constexpr unsigned int EntryCount = 100;

// One entry as the JSON peers hold it.
struct Description {
    std::string name;
    unsigned int majorVersion = 0;
    unsigned int minorVersion = 0;
    unsigned int patchVersion = 0;

    friend bool operator==(const Description&, const Description&) = default;
};
using Descriptions = std::vector<Description>;

Descriptions MakeDescriptions() {
    Descriptions list;
    for (unsigned int i = 0; i < EntryCount; ++i) {
        list.push_back(Description{"service.directory.lookup-" + std::to_string(i), i, i % 7, i % 3});
    }
    return list;
}

DescriptionListMessage MakeMessage(const Descriptions& descriptions) {
    DescriptionListMessage message;
    for (const Description& entry : descriptions) {
        message.GetValue().Emplace(
            ::Communication::ServiceName(QX::UniString(std::string_view(entry.name))),
            ::Communication::ServiceVersion(entry.majorVersion, entry.minorVersion, entry.patchVersion));
    }
    return message;
}

// ---------------------------------------------------------------------------------------------------------
// How each peer reads and writes the list.

bool ReadDescriptions(const simdjson::dom::array& array, Descriptions& out) {
    out.resize(array.size());
    std::size_t index = 0;
    for (const simdjson::dom::element element : array) {
        Description& entry = out[index++];
        simdjson::dom::object object;
        simdjson::dom::object name;
        simdjson::dom::object version;
        if (element.get_object().get(object) || !ReadMember(object, "service-name", name) ||
            !ReadMember(name, "service-name", entry.name) ||
            !ReadMember(object, "service-version", version) ||
            !ReadMember(version, "major-version", entry.majorVersion) ||
            !ReadMember(version, "minor-version", entry.minorVersion) ||
            !ReadMember(version, "patch-version", entry.patchVersion)) {
            return false;
        }
    }
    return true;
}

bool ReadDescriptions(const rapidjson::Value& array, Descriptions& out) {
    if (!array.IsArray()) {
        return false;
    }
    out.resize(array.Size());
    std::size_t index = 0;
    for (const rapidjson::Value& object : array.GetArray()) {
        Description& entry = out[index++];
        if (!object.IsObject()) {
            return false;
        }
        const rapidjson::Value* name = FindObject(object, "service-name");
        const rapidjson::Value* version = FindObject(object, "service-version");
        if (name == nullptr || version == nullptr || !ReadMember(*name, "service-name", entry.name) ||
            !ReadMember(*version, "major-version", entry.majorVersion) ||
            !ReadMember(*version, "minor-version", entry.minorVersion) ||
            !ReadMember(*version, "patch-version", entry.patchVersion)) {
            return false;
        }
    }
    return true;
}

bool ReadDescriptions(const NlohmannJson& array, Descriptions& out) {
    if (!array.is_array()) {
        return false;
    }
    out.resize(array.size());
    std::size_t index = 0;
    for (const NlohmannJson& object : array) {
        Description& entry = out[index++];
        if (!object.is_object()) {
            return false;
        }
        const NlohmannJson* name = FindObject(object, "service-name");
        const NlohmannJson* version = FindObject(object, "service-version");
        if (name == nullptr || version == nullptr || !ReadMember(*name, "service-name", entry.name) ||
            !ReadMember(*version, "major-version", entry.majorVersion) ||
            !ReadMember(*version, "minor-version", entry.minorVersion) ||
            !ReadMember(*version, "patch-version", entry.patchVersion)) {
            return false;
        }
    }
    return true;
}

void WriteDescriptions(JsonWriter& writer, const Descriptions& list) {
    writer.StartArray();
    for (const Description& entry : list) {
        writer.StartObject();
        WriteKey(writer, "service-name");
        writer.StartObject();
        WriteKey(writer, "service-name");
        BenchSupport::WriteString(writer, entry.name);
        writer.EndObject();
        WriteKey(writer, "service-version");
        writer.StartObject();
        WriteKey(writer, "major-version");
        writer.Uint(entry.majorVersion);
        WriteKey(writer, "minor-version");
        writer.Uint(entry.minorVersion);
        WriteKey(writer, "patch-version");
        writer.Uint(entry.patchVersion);
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndArray();
}

NlohmannJson ToJson(const Descriptions& list) {
    NlohmannJson array = NlohmannJson::array();
    for (const Description& entry : list) {
        NlohmannJson& object = array.emplace_back();
        object["service-name"]["service-name"] = entry.name;
        NlohmannJson& version = object["service-version"];
        version["major-version"] = entry.majorVersion;
        version["minor-version"] = entry.minorVersion;
        version["patch-version"] = entry.patchVersion;
    }
    return array;
}

// ---------------------------------------------------------------------------------------------------------
// The implementations. Each builds its state once, checks one round trip, then times round trips.

void RoundTripOurs(benchmark::State& state, const Messages::MessageFormat& format) {
    BenchSupport::RoundTripOurs(state, format, MakeMessage(MakeDescriptions()));
}

void RoundTripProtobuf(benchmark::State& state) {
    const Descriptions descriptions = MakeDescriptions();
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
    const Descriptions input = MakeDescriptions();
    Descriptions decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    simdjson::dom::parser parser;
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        WriteDescriptions(writer, input);
        BenchSupport::PadForSimdjson(buffer);
        simdjson::dom::array array;
        return writer.IsComplete() &&
               !parser.parse(buffer.GetString(), buffer.GetSize(), false).get_array().get(array) &&
               ReadDescriptions(array, decoded);
    };
    const auto makeOurs = [&input] { return MakeMessage(input); };
    const bool succeeded = roundTrip();
    if (BenchSupport::CheckJsonPeer(state, "simdjson+rapidjson", makeOurs, BenchSupport::Written(buffer),
                                    succeeded, decoded == input)) {
        BenchSupport::TimeRoundTrips(state, "simdjson+rapidjson", roundTrip, &decoded);
    }
}

void RoundTripRapidjson(benchmark::State& state) {
    const Descriptions input = MakeDescriptions();
    Descriptions decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    // Large enough for the whole directory, so that no parse goes back to the heap for another chunk.
    BenchSupport::RapidjsonPool pool(256 * 1024, 16 * 1024);
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        WriteDescriptions(writer, input);
        const BenchSupport::PooledDocument* document =
            BenchSupport::ParseRapidjson(pool, BenchSupport::Written(buffer));
        return writer.IsComplete() && document != nullptr && ReadDescriptions(*document, decoded);
    };
    const auto makeOurs = [&input] { return MakeMessage(input); };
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
    const Descriptions input = MakeDescriptions();
    Descriptions decoded;
    std::string bytes;
    NlohmannJson document;
    const auto roundTrip = [&] {
        BenchSupport::Dump(ToJson(input), bytes);
        return BenchSupport::ParseNlohmann(bytes, document) && ReadDescriptions(document, decoded);
    };
    const auto makeOurs = [&input] { return MakeMessage(input); };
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
