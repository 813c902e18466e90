// BenchSupport: the harness that the round-trip benchmarks share, so that every workload measures its
// implementations the same way. A round trip is the whole job a caller needs: typed values -> bytes ->
// typed values. Before timing, each implementation makes one round trip that is checked: our decoded
// message must equal the input, a peer's decoded values must equal the input, and a JSON peer's document
// must equal ours byte for byte. A mismatch reports an error through benchmark::State::SkipWithError
// instead of a figure, so that no implementation is measured doing less than ours. After timing, ours
// reports in the counter "allocations" how many requests to the heap one round trip makes in steady state.
//
// It also holds what the hand-written JSON peers have in common: exact member readers for simdjson,
// RapidJSON and nlohmann/json (a member must be there, of exactly the expected kind, in range), RapidJSON
// documents over reused pool storage, and nlohmann/json output into a reused string. Last come the
// documents of the messages that several workloads carry (value messages, authentication request, error,
// service description list): the peers' typed values, and how each library writes and reads them exactly
// as our JSON codec does.
//
//   BenchSupport::RoundTripOurs(state, Messages::JsonMessageFormat::GetInstance(), message);
//   if (!BenchSupport::CheckJsonPeer(state, "rapidjson", [&] { return MakeMessage(input); }, written,
//                                    succeeded, decoded == input)) {
//       return;
//   }
//   BenchSupport::TimeRoundTrips(state, "rapidjson", roundTrip, &decoded);
#pragma once

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Support/AllocationCounting.h"
#include "varnhold-messages/Communication/ServiceDescription.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/EntityListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MessageFormat.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace BenchSupport {

namespace Messages = Varnhold::Server::Communication::Messages;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using PoolAllocator = rapidjson::MemoryPoolAllocator<>;
// A document whose values and parsing stack both live in pool allocators over storage the caller reuses.
using PooledDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, PoolAllocator, PoolAllocator>;
// nlohmann::json keeps object members sorted by name, so it would write {"error-code":..,"error-message":..}
// where our documents have the members in the order they were written; ordered_json keeps that order.
using NlohmannJson = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------------------
// Our side.

// Makes the first round trip of `implementation`. Answers whether it succeeded (one that answers nothing
// succeeds when it returns), or nothing when it threw; the exception is then reported to `state`.
template <class RoundTrip>
[[nodiscard]] std::optional<bool> TryRoundTrip(benchmark::State& state, const char* implementation,
                                               RoundTrip& roundTrip) {
    try {
        if constexpr (std::is_void_v<decltype(roundTrip())>) {
            roundTrip();
            return true;
        } else {
            return static_cast<bool>(roundTrip());
        }
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string(implementation) + ": round trip failed: " + failure.what()).c_str());
        return std::nullopt;
    }
}

// Times `roundTrip` through our codecs, which throws when it fails, after checking that the first one gives
// back values that `sameAsInput` finds equal to the input.
template <class RoundTrip, class SameAsInput>
void TimeOurRoundTrips(benchmark::State& state, const char* implementation, RoundTrip& roundTrip,
                       SameAsInput sameAsInput, const void* decoded) {
    if (!TryRoundTrip(state, implementation, roundTrip).has_value()) {
        return;
    }
    if (!sameAsInput()) {
        state.SkipWithError(
            (std::string(implementation) + ": the decoded values differ from the input").c_str());
        return;
    }
    for (auto _ : state) {
        roundTrip();
        benchmark::DoNotOptimize(decoded);
    }
    // Untimed: the requests to the heap of one round trip in steady state, as the counter "allocations".
    constexpr int Rounds = 16;
    TestSupport::AllocationCounting counting;
    for (int i = 0; i < Rounds; ++i) {
        roundTrip();
    }
    state.counters["allocations"] = static_cast<double>(counting.GetRequests()) / Rounds;
}

// Times round trips of `message` through our codec for `format`, after checking that the first one gives
// back a message that `equal` finds equal to the input.
template <class Message, class Equal = std::equal_to<>>
void RoundTripOurs(benchmark::State& state, const Messages::MessageFormat& format, const Message& message,
                   Equal equal = {}) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    Message decoded;
    QX::MemoryOBinaryChannel output;
    const auto roundTrip = [&] {
        output.Clear();
        codec->Encode(output, message);
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec->Decode(input, decoded);
    };
    const auto sameAsInput = [&] { return equal(decoded, message); };
    TimeOurRoundTrips(state, "ours", roundTrip, sameAsInput, &decoded);
}

// Our JSON document for `message`, which the JSON peers must reproduce byte for byte.
template <class Message>
std::string OurJsonDocument(const Message& message) {
    QX::MemoryOBinaryChannel output;
    Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance())
        ->Encode(output, message);
    return output.ToString();
}

// ---------------------------------------------------------------------------------------------------------
// The checks and the timing loop of a peer.

// Checks a JSON peer's first round trip: it `succeeded`, its document `written` equals ours for the
// message that `makeOurs` answers, and its decoded values are the same as the input (`sameValues`).
// Answers whether the peer may be timed; otherwise the error is reported to `state`.
template <class MakeOurs>
[[nodiscard]] bool CheckJsonPeer(benchmark::State& state, const char* peer, MakeOurs makeOurs,
                                 std::string_view written, bool succeeded, bool sameValues) {
    std::string expected;
    try {
        expected = OurJsonDocument(makeOurs());
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: encoding failed: ") + failure.what()).c_str());
        return false;
    }
    if (written != expected) {
        const std::string text = std::string(peer) +
                                 ": the document differs from ours: " + std::string(written) +
                                 " instead of " + expected;
        state.SkipWithError(text.c_str());
        return false;
    }
    if (!succeeded || !sameValues) {
        state.SkipWithError((std::string(peer) + ": the decoded values differ from the input").c_str());
        return false;
    }
    return true;
}

// Times `roundTrip` (answering whether it succeeded) until the state stops or a round trip fails.
template <class RoundTrip>
void TimeRoundTrips(benchmark::State& state, const char* peer, RoundTrip& roundTrip, const void* decoded) {
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError((std::string(peer) + ": round trip failed").c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
}

// Times protobuf round trips of `source`: serialize, parse, and `accepts` (what our binary decoder refuses,
// the peer refuses too). The first one must give back a message that `sameAsInput` accepts.
template <class Proto, class Accepts, class SameAsInput>
void RoundTripProtobuf(benchmark::State& state, const Proto& source, Accepts accepts,
                       SameAsInput sameAsInput) {
    Proto decoded;
    std::string bytes;
    const auto roundTrip = [&] {
        return source.SerializeToString(&bytes) && decoded.ParseFromString(bytes) && accepts(decoded);
    };
    if (!roundTrip() || !sameAsInput(decoded)) {
        state.SkipWithError("protobuf: the decoded values differ from the input");
        return;
    }
    TimeRoundTrips(state, "protobuf", roundTrip, &decoded);
}

// ---------------------------------------------------------------------------------------------------------
// RapidJSON documents over reused storage.

// Storage for RapidJSON's pool allocators, reset for every document: a default Document takes a fresh
// 64 KiB chunk from the heap for each parse, which no user who cares about speed would keep. Only one
// document lives at a time.
class RapidjsonPool final {
public:
    RapidjsonPool(std::size_t valueSize, std::size_t parsingSize)
        : valueSize_(valueSize),
          parsingSize_(parsingSize),
          values_(std::make_unique<char[]>(valueSize)),
          parsing_(std::make_unique<char[]>(parsingSize)),
          valueAllocator_(values_.get(), valueSize),
          parseAllocator_(parsing_.get(), parsingSize) {}
    RapidjsonPool(const RapidjsonPool&) = delete;
    RapidjsonPool& operator=(const RapidjsonPool&) = delete;

    // An empty document; the one handed out before, and every value in it, is gone.
    [[nodiscard]] PooledDocument& NewDocument() {
        document_.reset();
        valueAllocator_.Clear();
        parseAllocator_.Clear();
        return document_.emplace(&valueAllocator_, 1024, &parseAllocator_);
    }

    // True when a document needed more than the storage and went back to the heap for another chunk.
    [[nodiscard]] bool Outgrown() const {
        return valueAllocator_.Capacity() > valueSize_ || parseAllocator_.Capacity() > parsingSize_;
    }

private:
    std::size_t valueSize_;
    std::size_t parsingSize_;
    std::unique_ptr<char[]> values_;
    std::unique_ptr<char[]> parsing_;
    PoolAllocator valueAllocator_;
    PoolAllocator parseAllocator_;
    std::optional<PooledDocument> document_;
};

// Parses `text` into a new document of `pool`. Our parser refuses text that is not UTF-8, so the peer
// validates it too. Answers null when the text is not accepted.
inline const PooledDocument* ParseRapidjson(RapidjsonPool& pool, std::string_view text) {
    PooledDocument& document = pool.NewDocument();
    document.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    return document.HasParseError() ? nullptr : &document;
}

// Starts a new document in `buffer`, keeping the buffer's memory.
inline void ResetWriter(JsonWriter& writer, rapidjson::StringBuffer& buffer) {
    buffer.Clear();
    writer.Reset(buffer);
}

template <std::size_t N>
void WriteKey(JsonWriter& writer, const char (&name)[N]) {
    writer.Key(name, N - 1);
}

inline void WriteString(JsonWriter& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

inline std::string_view Written(const rapidjson::StringBuffer& buffer) {
    return std::string_view(buffer.GetString(), buffer.GetSize());
}

// simdjson reads up to SIMDJSON_PADDING bytes past the end; with room for them it parses the buffer in
// place instead of copying the document first.
inline void PadForSimdjson(rapidjson::StringBuffer& buffer) {
    buffer.Reserve(simdjson::SIMDJSON_PADDING);
}

// ---------------------------------------------------------------------------------------------------------
// nlohmann/json output.

// What dump() does (compact, UTF-8 kept as it is, invalid UTF-8 refused with an exception), but into a
// string the caller keeps, so that its buffer is reused instead of a new string being returned each time.
inline void Dump(const NlohmannJson& document, std::string& out) {
    out.clear();
    nlohmann::detail::serializer<NlohmannJson> serializer(nlohmann::detail::output_adapter<char>(out), ' ');
    serializer.dump(document, false, false, 0);
}

// Parses `text` into `out` without exceptions; answers false when the text is not accepted.
inline bool ParseNlohmann(std::string_view text, NlohmannJson& out) {
    out = NlohmannJson::parse(text.begin(), text.end(), nullptr, false);
    return !out.is_discarded();
}

// ---------------------------------------------------------------------------------------------------------
// What a hand-written peer does with a member: it must be there, of exactly the expected type, in range.
// Each answers whether it stored the member into `out`.

inline bool ReadMember(const simdjson::dom::object& object, std::string_view name, bool& out) {
    return !object[name].get_bool().get(out);
}

inline bool ReadMember(const simdjson::dom::object& object, std::string_view name, unsigned int& out) {
    std::uint64_t value = 0;
    if (object[name].get_uint64().get(value) || value > 0xFFFFFFFFu) {
        return false;
    }
    out = static_cast<unsigned int>(value);
    return true;
}

// The view lives as long as the parser's document.
inline bool ReadMember(const simdjson::dom::object& object, std::string_view name, std::string_view& out) {
    return !object[name].get_string().get(out);
}

inline bool ReadMember(const simdjson::dom::object& object, std::string_view name, std::string& out) {
    std::string_view text;
    if (!ReadMember(object, name, text)) {
        return false;
    }
    out.assign(text);
    return true;
}

inline bool ReadMember(const simdjson::dom::object& object, std::string_view name,
                       simdjson::dom::object& out) {
    return !object[name].get_object().get(out);
}

inline const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view name) {
    const auto member = object.FindMember(
        rapidjson::Value(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size()))));
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// Answers the member when it is an object, otherwise null.
inline const rapidjson::Value* FindObject(const rapidjson::Value& object, std::string_view name) {
    const rapidjson::Value* value = FindMember(object, name);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

inline bool ReadMember(const rapidjson::Value& object, std::string_view name, bool& out) {
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsBool()) {
        return false;
    }
    out = value->GetBool();
    return true;
}

inline bool ReadMember(const rapidjson::Value& object, std::string_view name, unsigned int& out) {
    // IsUint holds only for integers without fraction or exponent that fit in 32 bits.
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsUint()) {
        return false;
    }
    out = value->GetUint();
    return true;
}

// The view lives as long as the document.
inline bool ReadMember(const rapidjson::Value& object, std::string_view name, std::string_view& out) {
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsString()) {
        return false;
    }
    out = std::string_view(value->GetString(), value->GetStringLength());
    return true;
}

inline bool ReadMember(const rapidjson::Value& object, std::string_view name, std::string& out) {
    std::string_view text;
    if (!ReadMember(object, name, text)) {
        return false;
    }
    out.assign(text);
    return true;
}

// The member, or null; `object` must be an object.
inline const NlohmannJson* FindMember(const NlohmannJson& object, std::string_view name) {
    const auto member = object.find(name);
    return member == object.end() ? nullptr : &*member;
}

// Answers the member when it is an object, otherwise null.
inline const NlohmannJson* FindObject(const NlohmannJson& object, std::string_view name) {
    const NlohmannJson* value = FindMember(object, name);
    return value != nullptr && value->is_object() ? value : nullptr;
}

inline bool ReadMember(const NlohmannJson& object, std::string_view name, bool& out) {
    const NlohmannJson* value = FindMember(object, name);
    if (value == nullptr || !value->is_boolean()) {
        return false;
    }
    out = value->get<bool>();
    return true;
}

inline bool ReadMember(const NlohmannJson& object, std::string_view name, unsigned int& out) {
    // The parser makes every integer without sign, fraction or exponent a number_unsigned; negative ones
    // are number_integer and the others number_float, and both are refused.
    const NlohmannJson* value = FindMember(object, name);
    if (value == nullptr || !value->is_number_unsigned()) {
        return false;
    }
    const auto number = value->get<NlohmannJson::number_unsigned_t>();
    if (number > 0xFFFFFFFFu) {
        return false;
    }
    out = static_cast<unsigned int>(number);
    return true;
}

// The view lives as long as the document.
inline bool ReadMember(const NlohmannJson& object, std::string_view name, std::string_view& out) {
    const NlohmannJson* value = FindMember(object, name);
    if (value == nullptr || !value->is_string()) {
        return false;
    }
    out = value->get_ref<const NlohmannJson::string_t&>();
    return true;
}

inline bool ReadMember(const NlohmannJson& object, std::string_view name, std::string& out) {
    std::string_view text;
    if (!ReadMember(object, name, text)) {
        return false;
    }
    out.assign(text);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The documents of the messages that several workloads carry, as the JSON peers hold, write and read them.
// Every document comes out as our JSON codec writes it: a value message as {"value":..}, the others with
// their members in our order. Readers take a simdjson object, a RapidJSON value or an nlohmann/json value.

using Ticket = Varnhold::Commons::DataBuffer<unsigned char>;
using DescriptionListMessage =
    Messages::EntityListMessage<::Communication::ServiceDescription, Messages::Message>;
using Base64 = Varnhold::Common::Base64;

// The value of a value message (flag, number, text), which its document holds as the member "value".
template <class Value>
concept DocumentValue =
    std::same_as<Value, bool> || std::same_as<Value, unsigned int> || std::same_as<Value, std::string>;

struct AuthenticationRequest {
    std::string username;
    Ticket ticket;

    friend bool operator==(const AuthenticationRequest&, const AuthenticationRequest&) = default;
};

struct Error {
    unsigned int code = 0;
    std::string text;

    friend bool operator==(const Error&, const Error&) = default;
};

// One entry of a service description list, whose document is an array of them.
struct Description {
    std::string name;
    unsigned int majorVersion = 0;
    unsigned int minorVersion = 0;
    unsigned int patchVersion = 0;

    friend bool operator==(const Description&, const Description&) = default;
};
using Descriptions = std::vector<Description>;

// 1 KiB of service names, as a long text of plain characters.
inline std::string MakeLongText() {
    std::string text;
    while (text.size() < 1024) {
        text += "service.directory.lookup/";
    }
    text.resize(1024);
    return text;
}

// 32 bytes of every kind, as a ticket.
inline Ticket MakeTicket() {
    Ticket ticket(32);
    for (unsigned int index = 0; index < ticket.GetSize(); ++index) {
        ticket.GetData()[index] = static_cast<unsigned char>(index * 73 + 41);
    }
    return ticket;
}

// `count` descriptions with names of the same length range and versions that vary.
inline Descriptions MakeDescriptions(unsigned int count) {
    Descriptions list;
    for (unsigned int i = 0; i < count; ++i) {
        list.push_back(Description{"service.directory.lookup-" + std::to_string(i), i, i % 7, i % 3});
    }
    return list;
}

inline DescriptionListMessage MakeDescriptionList(const Descriptions& descriptions) {
    DescriptionListMessage message;
    for (const Description& entry : descriptions) {
        message.GetValue().Emplace(
            ::Communication::ServiceName(QX::UniString(std::string_view(entry.name))),
            ::Communication::ServiceVersion(entry.majorVersion, entry.minorVersion, entry.patchVersion));
    }
    return message;
}

// Writing with RapidJSON.

inline void WriteDocument(JsonWriter& writer, bool value) {
    writer.StartObject();
    WriteKey(writer, "value");
    writer.Bool(value);
    writer.EndObject();
}

inline void WriteDocument(JsonWriter& writer, unsigned int value) {
    writer.StartObject();
    WriteKey(writer, "value");
    writer.Uint(value);
    writer.EndObject();
}

inline void WriteDocument(JsonWriter& writer, const std::string& value) {
    writer.StartObject();
    WriteKey(writer, "value");
    WriteString(writer, value);
    writer.EndObject();
}

inline void WriteDocument(JsonWriter& writer, const Error& error) {
    writer.StartObject();
    WriteKey(writer, "error-message");
    WriteString(writer, error.text);
    WriteKey(writer, "error-code");
    writer.Uint(error.code);
    writer.EndObject();
}

// The name sits one object deeper than the version, as in our document.
inline void WriteDocument(JsonWriter& writer, const Descriptions& list) {
    writer.StartArray();
    for (const Description& entry : list) {
        writer.StartObject();
        WriteKey(writer, "service-name");
        writer.StartObject();
        WriteKey(writer, "service-name");
        WriteString(writer, entry.name);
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

// The ticket goes through our Base64 into `ticketText`, which keeps its memory from one document to the next.
inline void WriteDocument(JsonWriter& writer, const AuthenticationRequest& request, std::string& ticketText) {
    Base64::Encode(request.ticket.GetData(), request.ticket.GetSize(), ticketText);
    writer.StartObject();
    WriteKey(writer, "username");
    WriteString(writer, request.username);
    WriteKey(writer, "ticket");
    WriteString(writer, ticketText);
    writer.EndObject();
}

// For callers that write documents of every kind alike; only the authentication request uses `ticketText`.
template <class Value>
void WriteDocument(JsonWriter& writer, const Value& value, std::string& /*ticketText*/) {
    WriteDocument(writer, value);
}

// Building with nlohmann/json.

template <DocumentValue Value>
NlohmannJson ToNlohmann(const Value& value) {
    NlohmannJson document;
    document["value"] = value;
    return document;
}

inline NlohmannJson ToNlohmann(const Error& error) {
    NlohmannJson document;
    document["error-message"] = error.text;
    document["error-code"] = error.code;
    return document;
}

inline NlohmannJson ToNlohmann(const Descriptions& list) {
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

// The ticket goes through our Base64 into `ticketText`, which keeps its memory from one document to the next.
inline NlohmannJson ToNlohmann(const AuthenticationRequest& request, std::string& ticketText) {
    Base64::Encode(request.ticket.GetData(), request.ticket.GetSize(), ticketText);
    NlohmannJson document;
    document["username"] = request.username;
    document["ticket"] = ticketText;
    return document;
}

// For callers that build documents of every kind alike; only the authentication request uses `ticketText`.
template <class Value>
NlohmannJson ToNlohmann(const Value& value, std::string& /*ticketText*/) {
    return ToNlohmann(value);
}

// Reading. Each answers whether the document was read whole into `out`.

template <class Object, DocumentValue Value>
bool ReadDocument(const Object& object, Value& out) {
    return ReadMember(object, "value", out);
}

// Our JSON decoder refuses an empty user name and an empty ticket.
template <class Object>
bool ReadDocument(const Object& object, AuthenticationRequest& out) {
    std::string_view ticketText;
    return ReadMember(object, "username", out.username) && ReadMember(object, "ticket", ticketText) &&
           Base64::Decode(ticketText, out.ticket) == Base64::DecodeStatus::Ok && !out.username.empty() &&
           !out.ticket.IsEmpty();
}

template <class Object>
bool ReadDocument(const Object& object, Error& out) {
    return ReadMember(object, "error-message", out.text) && ReadMember(object, "error-code", out.code);
}

inline bool ReadDescriptions(const simdjson::dom::array& array, Descriptions& out) {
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

// What the description reader below asks of a RapidJSON or an nlohmann/json value.
inline bool IsArray(const rapidjson::Value& value) {
    return value.IsArray();
}
inline bool IsArray(const NlohmannJson& value) {
    return value.is_array();
}
inline bool IsObject(const rapidjson::Value& value) {
    return value.IsObject();
}
inline bool IsObject(const NlohmannJson& value) {
    return value.is_object();
}
inline auto Entries(const rapidjson::Value& array) {
    return array.GetArray();
}
inline const NlohmannJson& Entries(const NlohmannJson& array) {
    return array;
}
inline std::size_t EntryCount(const rapidjson::Value& array) {
    return array.Size();
}
inline std::size_t EntryCount(const NlohmannJson& array) {
    return array.size();
}

template <class Value>
bool ReadDescriptionTree(const Value& array, Descriptions& out) {
    if (!IsArray(array)) {
        return false;
    }
    out.resize(EntryCount(array));
    std::size_t index = 0;
    for (const Value& object : Entries(array)) {
        Description& entry = out[index++];
        if (!IsObject(object)) {
            return false;
        }
        const Value* name = FindObject(object, "service-name");
        const Value* version = FindObject(object, "service-version");
        if (name == nullptr || version == nullptr || !ReadMember(*name, "service-name", entry.name) ||
            !ReadMember(*version, "major-version", entry.majorVersion) ||
            !ReadMember(*version, "minor-version", entry.minorVersion) ||
            !ReadMember(*version, "patch-version", entry.patchVersion)) {
            return false;
        }
    }
    return true;
}

inline bool ReadDescriptions(const rapidjson::Value& array, Descriptions& out) {
    return ReadDescriptionTree(array, out);
}

inline bool ReadDescriptions(const NlohmannJson& array, Descriptions& out) {
    return ReadDescriptionTree(array, out);
}

}  // namespace BenchSupport
