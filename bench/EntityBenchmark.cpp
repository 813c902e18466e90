// Round trips of a service directory (a list of 100 service descriptions: typed entries -> bytes -> typed
// entries) through our codecs and through what a user would otherwise pick: protobuf for the binary format;
// for JSON, a hand-written simdjson reader with a RapidJSON writer, and RapidJSON alone. Names follow
// BM_RoundTrip_<Workload>/<format>/<implementation>, as the value message benchmarks do.
//
// Every peer does the whole job of our codec: it writes the same document (the name one object deeper
// than the version), reads every member with an exact type check and the unsigned 32-bit range, and hands
// back typed entries. Before timing, each implementation makes one round trip whose decoded entries must
// equal the input, and a JSON peer's document must equal ours byte for byte; a mismatch reports an error
// instead of a figure, so no peer is measured doing less.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Communication/ServiceDescription.h"
#include "QX/MemoryIBinaryChannel.h"
#include "QX/MemoryOBinaryChannel.h"
#include "Server/Communication/Messages/BinaryMessageFormat.h"
#include "Server/Communication/Messages/EntityListMessage.h"
#include "Server/Communication/Messages/JsonMessageFormat.h"
#include "Server/Communication/Messages/MessageCodecFactory.h"
#include "peers.pb.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using DescriptionListMessage =
    Messages::EntityListMessage<::Communication::ServiceDescription, Messages::Message>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using PoolAllocator = rapidjson::MemoryPoolAllocator<>;
// A document whose values and parsing stack both live in pool allocators over storage the caller reuses.
using PooledDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, PoolAllocator, PoolAllocator>;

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
// What a hand-written peer does with a member: it must be there, of exactly the expected type, in range.

bool ReadMember(const simdjson::dom::object& object, std::string_view name, unsigned int& out) {
    std::uint64_t value = 0;
    if (object[name].get_uint64().get(value) || value > 0xFFFFFFFFu) {
        return false;
    }
    out = static_cast<unsigned int>(value);
    return true;
}

bool ReadMember(const simdjson::dom::object& object, std::string_view name, std::string& out) {
    std::string_view text;
    if (object[name].get_string().get(text)) {
        return false;
    }
    out.assign(text);
    return true;
}

bool ReadMember(const simdjson::dom::object& object, std::string_view name, simdjson::dom::object& out) {
    return !object[name].get_object().get(out);
}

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

const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view name) {
    const auto member = object.FindMember(
        rapidjson::Value(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size()))));
    return member == object.MemberEnd() ? nullptr : &member->value;
}

bool ReadMember(const rapidjson::Value& object, std::string_view name, unsigned int& out) {
    // IsUint holds only for integers without fraction or exponent that fit in 32 bits.
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsUint()) {
        return false;
    }
    out = value->GetUint();
    return true;
}

bool ReadMember(const rapidjson::Value& object, std::string_view name, std::string& out) {
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsString()) {
        return false;
    }
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

// Answers the member when it is an object, otherwise null.
const rapidjson::Value* FindObject(const rapidjson::Value& object, std::string_view name) {
    const rapidjson::Value* value = FindMember(object, name);
    return value != nullptr && value->IsObject() ? value : nullptr;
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

template <std::size_t N>
void WriteKey(JsonWriter& writer, const char (&name)[N]) {
    writer.Key(name, N - 1);
}

void WriteDescriptions(JsonWriter& writer, const Descriptions& list) {
    writer.StartArray();
    for (const Description& entry : list) {
        writer.StartObject();
        WriteKey(writer, "service-name");
        writer.StartObject();
        WriteKey(writer, "service-name");
        writer.String(entry.name.data(), static_cast<rapidjson::SizeType>(entry.name.size()));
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

// ---------------------------------------------------------------------------------------------------------
// The implementations. Each builds its state once, checks one round trip, then times round trips.

void RoundTripOurs(benchmark::State& state, const Messages::MessageFormat& format) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    const DescriptionListMessage message = MakeMessage(MakeDescriptions());
    DescriptionListMessage decoded;
    QX::MemoryOBinaryChannel output;
    const auto roundTrip = [&] {
        output.Clear();
        codec->Encode(output, message);
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec->Decode(input, decoded);
    };
    try {
        roundTrip();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: round trip failed: ") + failure.what()).c_str());
        return;
    }
    if (!(decoded == message)) {
        state.SkipWithError("ours: the decoded entries differ from the input");
        return;
    }
    for (auto _ : state) {
        roundTrip();
        benchmark::DoNotOptimize(&decoded);
    }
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
    varnhold::bench::ServiceDescriptionList decoded;
    std::string bytes;
    const auto roundTrip = [&] {
        return source.SerializeToString(&bytes) && decoded.ParseFromString(bytes);
    };
    bool same = roundTrip() && decoded.entries_size() == static_cast<int>(descriptions.size());
    for (int i = 0; same && i < decoded.entries_size(); ++i) {
        const auto& entry = decoded.entries(i);
        const Description& expected = descriptions[static_cast<std::size_t>(i)];
        same = entry.name() == expected.name && entry.major_version() == expected.majorVersion &&
               entry.minor_version() == expected.minorVersion &&
               entry.patch_version() == expected.patchVersion;
    }
    if (!same) {
        state.SkipWithError("protobuf: the decoded entries differ from the input");
        return;
    }
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("protobuf: round trip failed");
            break;
        }
        benchmark::DoNotOptimize(&decoded);
    }
}

// Checks a JSON peer's first round trip against our document; answers whether the peer may be timed.
bool CheckJsonPeer(benchmark::State& state, const char* peer, bool succeeded,
                   const rapidjson::StringBuffer& document, const Descriptions& input,
                   const Descriptions& decoded) {
    std::string expected;
    try {
        QX::MemoryOBinaryChannel output;
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance())
            ->Encode(output, MakeMessage(input));
        expected = output.ToString();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: encoding failed: ") + failure.what()).c_str());
        return false;
    }
    const std::string_view written(document.GetString(), document.GetSize());
    if (written != expected) {
        const std::string text = std::string(peer) +
                                 ": the document differs from ours: " + std::string(written) +
                                 " instead of " + expected;
        state.SkipWithError(text.c_str());
        return false;
    }
    if (!succeeded || decoded != input) {
        state.SkipWithError((std::string(peer) + ": the decoded entries differ from the input").c_str());
        return false;
    }
    return true;
}

void RoundTripSimdjsonRapidjson(benchmark::State& state) {
    const Descriptions input = MakeDescriptions();
    Descriptions decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    simdjson::dom::parser parser;
    const auto roundTrip = [&] {
        buffer.Clear();
        writer.Reset(buffer);
        WriteDescriptions(writer, input);
        // simdjson reads up to SIMDJSON_PADDING bytes past the end; with room for them it parses in place
        // instead of copying the document first.
        buffer.Reserve(simdjson::SIMDJSON_PADDING);
        simdjson::dom::array array;
        return writer.IsComplete() &&
               !parser.parse(buffer.GetString(), buffer.GetSize(), false).get_array().get(array) &&
               ReadDescriptions(array, decoded);
    };
    if (!CheckJsonPeer(state, "simdjson+rapidjson", roundTrip(), buffer, input, decoded)) {
        return;
    }
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("simdjson+rapidjson: round trip failed");
            break;
        }
        benchmark::DoNotOptimize(&decoded);
    }
}

// Storage for RapidJSON's pool allocators, reset for every document, large enough for the whole directory
// so that no parse goes back to the heap for another chunk.
struct RapidjsonStorage {
    static constexpr std::size_t ValueSize = 256 * 1024;
    static constexpr std::size_t ParsingSize = 16 * 1024;
    alignas(std::max_align_t) char values[ValueSize];
    alignas(std::max_align_t) char parsing[ParsingSize];
};

void RoundTripRapidjson(benchmark::State& state) {
    const Descriptions input = MakeDescriptions();
    Descriptions decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    const auto storage = std::make_unique<RapidjsonStorage>();
    PoolAllocator valueAllocator(storage->values, RapidjsonStorage::ValueSize);
    PoolAllocator parseAllocator(storage->parsing, RapidjsonStorage::ParsingSize);
    const auto roundTrip = [&] {
        buffer.Clear();
        writer.Reset(buffer);
        WriteDescriptions(writer, input);
        valueAllocator.Clear();
        parseAllocator.Clear();
        PooledDocument document(&valueAllocator, 1024, &parseAllocator);
        // Our parser refuses text that is not UTF-8, so the peer validates it too.
        document.Parse<rapidjson::kParseValidateEncodingFlag>(buffer.GetString(), buffer.GetSize());
        return writer.IsComplete() && !document.HasParseError() && ReadDescriptions(document, decoded);
    };
    if (!CheckJsonPeer(state, "rapidjson", roundTrip(), buffer, input, decoded)) {
        return;
    }
    if (valueAllocator.Capacity() > RapidjsonStorage::ValueSize ||
        parseAllocator.Capacity() > RapidjsonStorage::ParsingSize) {
        state.SkipWithError("rapidjson: the document outgrew the reused storage");
        return;
    }
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("rapidjson: round trip failed");
            break;
        }
        benchmark::DoNotOptimize(&decoded);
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
    return true;
}();

}  // namespace
