// Round trips of the value messages (typed values -> bytes -> typed values) through our codecs and through
// what a user would otherwise pick: protobuf for the binary format; for JSON, a hand-written simdjson reader
// with a RapidJSON writer, and RapidJSON alone. Names pair up for scripts as
// BM_RoundTrip_<Workload>/<format>/<implementation>, such as "BM_RoundTrip_Flag/json/rapidjson".
//
// Every peer does the whole job of our codec: it writes the same document shape, encodes and decodes the
// ticket in Base64 (through our Base64, so that only the JSON work differs), reads members with exact type
// checks and the unsigned 32-bit range, and refuses what our messages refuse (an empty user name; for JSON
// also an empty ticket). Before timing, each implementation makes one round trip whose decoded values must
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

#include "QX/MemoryIBinaryChannel.h"
#include "QX/MemoryOBinaryChannel.h"
#include "Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "Server/Communication/Messages/BinaryMessageFormat.h"
#include "Server/Communication/Messages/BooleanMessage.h"
#include "Server/Communication/Messages/ErrorMessage.h"
#include "Server/Communication/Messages/JsonMessageFormat.h"
#include "Server/Communication/Messages/MessageCodecFactory.h"
#include "Server/Communication/Messages/StringMessage.h"
#include "Server/Communication/Messages/UnsignedInteger32Message.h"
#include "Varnhold/Common/Base64.h"
#include "peers.pb.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using Varnhold::Common::Base64;
using Ticket = Varnhold::Commons::DataBuffer<unsigned char>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using PoolAllocator = rapidjson::MemoryPoolAllocator<>;
// A document whose values and parsing stack both live in pool allocators over storage the caller reuses.
using PooledDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, PoolAllocator, PoolAllocator>;

// ---------------------------------------------------------------------------------------------------------
// What a hand-written peer does with a member: it must be there, of exactly the expected type, in range.

bool ReadMember(const simdjson::dom::object& object, std::string_view name, bool& out) {
    return !object[name].get_bool().get(out);
}

bool ReadMember(const simdjson::dom::object& object, std::string_view name, unsigned int& out) {
    std::uint64_t value = 0;
    if (object[name].get_uint64().get(value) || value > 0xFFFFFFFFu) {
        return false;
    }
    out = static_cast<unsigned int>(value);
    return true;
}

// The view lives as long as the parser's document.
bool ReadMember(const simdjson::dom::object& object, std::string_view name, std::string_view& out) {
    return !object[name].get_string().get(out);
}

bool ReadMember(const simdjson::dom::object& object, std::string_view name, std::string& out) {
    std::string_view text;
    if (!ReadMember(object, name, text)) {
        return false;
    }
    out.assign(text);
    return true;
}

const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view name) {
    const auto member = object.FindMember(
        rapidjson::Value(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size()))));
    return member == object.MemberEnd() ? nullptr : &member->value;
}

bool ReadMember(const rapidjson::Value& object, std::string_view name, bool& out) {
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsBool()) {
        return false;
    }
    out = value->GetBool();
    return true;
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

// The view lives as long as the document.
bool ReadMember(const rapidjson::Value& object, std::string_view name, std::string_view& out) {
    const rapidjson::Value* value = FindMember(object, name);
    if (value == nullptr || !value->IsString()) {
        return false;
    }
    out = std::string_view(value->GetString(), value->GetStringLength());
    return true;
}

bool ReadMember(const rapidjson::Value& object, std::string_view name, std::string& out) {
    std::string_view text;
    if (!ReadMember(object, name, text)) {
        return false;
    }
    out.assign(text);
    return true;
}

template <std::size_t N>
void WriteKey(JsonWriter& writer, const char (&name)[N]) {
    writer.Key(name, N - 1);
}

void WriteString(JsonWriter& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// ---------------------------------------------------------------------------------------------------------
// The workloads. Each one knows its input, our message, its protobuf message and its typed value for the
// JSON peers, and how the peers write and read that value.

struct FlagWorkload {
    using Message = Messages::BooleanMessage;
    using Proto = varnhold::bench::Flag;
    using Value = bool;

    bool value = true;

    Message MakeMessage() const { return Message(value); }
    void Fill(Proto& proto) const { proto.set_value(value); }
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const { return proto.value() == value; }
    Value MakeValue() const { return value; }
    static void Write(JsonWriter& writer, const Value& flag, std::string&) {
        writer.StartObject();
        WriteKey(writer, "value");
        writer.Bool(flag);
        writer.EndObject();
    }
    template <class Object>
    static bool Read(const Object& object, Value& out) {
        return ReadMember(object, "value", out);
    }
};

struct NumberWorkload {
    using Message = Messages::UnsignedInteger32Message;
    using Proto = varnhold::bench::Number;
    using Value = unsigned int;

    unsigned int value = 4000000000u;

    Message MakeMessage() const { return Message(value); }
    void Fill(Proto& proto) const { proto.set_value(value); }
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const { return proto.value() == value; }
    Value MakeValue() const { return value; }
    static void Write(JsonWriter& writer, const Value& number, std::string&) {
        writer.StartObject();
        WriteKey(writer, "value");
        writer.Uint(number);
        writer.EndObject();
    }
    template <class Object>
    static bool Read(const Object& object, Value& out) {
        return ReadMember(object, "value", out);
    }
};

struct StringWorkload {
    using Message = Messages::StringMessage;
    using Proto = varnhold::bench::Text;
    using Value = std::string;

    std::string value;

    Message MakeMessage() const { return Message(QX::UniString(std::string_view(value))); }
    void Fill(Proto& proto) const { proto.set_value(value); }
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const { return proto.value() == value; }
    Value MakeValue() const { return value; }
    static void Write(JsonWriter& writer, const Value& text, std::string&) {
        writer.StartObject();
        WriteKey(writer, "value");
        WriteString(writer, text);
        writer.EndObject();
    }
    template <class Object>
    static bool Read(const Object& object, Value& out) {
        return ReadMember(object, "value", out);
    }
};

struct AuthenticationRequest {
    std::string username;
    Ticket ticket;

    friend bool operator==(const AuthenticationRequest&, const AuthenticationRequest&) = default;
};

struct AuthenticationRequestWorkload {
    using Message = Messages::AuthenticationRequestMessage;
    using Proto = varnhold::bench::AuthenticationRequest;
    using Value = AuthenticationRequest;

    std::string username;
    Ticket ticket;

    Message MakeMessage() const { return Message(QX::UniString(std::string_view(username)), ticket); }
    void Fill(Proto& proto) const {
        proto.set_username(username);
        proto.set_ticket(ticket.GetData(), ticket.GetSize());
    }
    // The binary decoder of our message refuses an empty user name.
    static bool Accepts(const Proto& proto) { return !proto.username().empty(); }
    bool Equals(const Proto& proto) const {
        return proto.username() == username && proto.ticket() == ticket.ToStringView();
    }
    Value MakeValue() const { return Value{username, ticket}; }
    static void Write(JsonWriter& writer, const Value& request, std::string& ticketText) {
        Base64::Encode(request.ticket.GetData(), request.ticket.GetSize(), ticketText);
        writer.StartObject();
        WriteKey(writer, "username");
        WriteString(writer, request.username);
        WriteKey(writer, "ticket");
        WriteString(writer, ticketText);
        writer.EndObject();
    }
    // Our JSON decoder refuses an empty user name and an empty ticket.
    template <class Object>
    static bool Read(const Object& object, Value& out) {
        std::string_view ticketText;
        return ReadMember(object, "username", out.username) && ReadMember(object, "ticket", ticketText) &&
               Base64::Decode(ticketText, out.ticket) == Base64::DecodeStatus::Ok && !out.username.empty() &&
               !out.ticket.IsEmpty();
    }
};

struct Error {
    unsigned int code = 0;
    std::string text;

    friend bool operator==(const Error&, const Error&) = default;
};

struct ErrorWorkload {
    using Message = Messages::ErrorMessage;
    using Proto = varnhold::bench::Error;
    using Value = Error;

    unsigned int code = 404;
    std::string text = "Service not found: directory.lookup";

    Message MakeMessage() const { return Message(code, QX::UniString(std::string_view(text))); }
    void Fill(Proto& proto) const {
        proto.set_error_code(code);
        proto.set_error_message(text);
    }
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const {
        return proto.error_code() == code && proto.error_message() == text;
    }
    Value MakeValue() const { return Value{code, text}; }
    static void Write(JsonWriter& writer, const Value& error, std::string&) {
        writer.StartObject();
        WriteKey(writer, "error-message");
        WriteString(writer, error.text);
        WriteKey(writer, "error-code");
        writer.Uint(error.code);
        writer.EndObject();
    }
    template <class Object>
    static bool Read(const Object& object, Value& out) {
        return ReadMember(object, "error-message", out.text) && ReadMember(object, "error-code", out.code);
    }
};

// ---------------------------------------------------------------------------------------------------------
// The implementations. Each builds its state once, checks one round trip, then times round trips.

template <class Workload>
void RoundTripOurs(benchmark::State& state, const Workload& workload,
                   const Messages::MessageFormat& format) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    const typename Workload::Message message = workload.MakeMessage();
    typename Workload::Message decoded;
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
        state.SkipWithError("ours: the decoded values differ from the input");
        return;
    }
    for (auto _ : state) {
        roundTrip();
        benchmark::DoNotOptimize(&decoded);
    }
}

template <class Workload>
void RoundTripProtobuf(benchmark::State& state, const Workload& workload) {
    typename Workload::Proto source;
    workload.Fill(source);
    typename Workload::Proto decoded;
    std::string bytes;
    const auto roundTrip = [&] {
        return source.SerializeToString(&bytes) && decoded.ParseFromString(bytes) &&
               Workload::Accepts(decoded);
    };
    if (!roundTrip() || !workload.Equals(decoded)) {
        state.SkipWithError("protobuf: the decoded values differ from the input");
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

// Our JSON document for the workload's input, which the JSON peers must reproduce byte for byte.
template <class Workload>
std::string OurJsonDocument(const Workload& workload) {
    QX::MemoryOBinaryChannel output;
    Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance())
        ->Encode(output, workload.MakeMessage());
    return output.ToString();
}

// Checks a JSON peer's first round trip; answers whether the peer may be timed.
template <class Workload>
bool CheckJsonPeer(benchmark::State& state, const char* peer, const Workload& workload, bool succeeded,
                   const rapidjson::StringBuffer& document, const typename Workload::Value& decoded) {
    std::string expected;
    try {
        expected = OurJsonDocument(workload);
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: encoding failed: ") + failure.what()).c_str());
        return false;
    }
    const std::string_view written(document.GetString(), document.GetSize());
    if (written != expected) {
        const std::string text = std::string(peer) + ": the document differs from ours: " +
                                 std::string(written) + " instead of " + expected;
        state.SkipWithError(text.c_str());
        return false;
    }
    if (!succeeded || !(decoded == workload.MakeValue())) {
        state.SkipWithError((std::string(peer) + ": the decoded values differ from the input").c_str());
        return false;
    }
    return true;
}

template <class Workload>
void RoundTripSimdjsonRapidjson(benchmark::State& state, const Workload& workload) {
    const typename Workload::Value value = workload.MakeValue();
    typename Workload::Value decoded{};
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::string ticketText;
    simdjson::dom::parser parser;
    const auto roundTrip = [&] {
        buffer.Clear();
        writer.Reset(buffer);
        Workload::Write(writer, value, ticketText);
        // simdjson reads up to SIMDJSON_PADDING bytes past the end; with room for them it parses in place
        // instead of copying the document first.
        buffer.Reserve(simdjson::SIMDJSON_PADDING);
        simdjson::dom::object object;
        return writer.IsComplete() &&
               !parser.parse(buffer.GetString(), buffer.GetSize(), false).get_object().get(object) &&
               Workload::Read(object, decoded);
    };
    if (!CheckJsonPeer(state, "simdjson+rapidjson", workload, roundTrip(), buffer, decoded)) {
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

// Storage for RapidJSON's pool allocators, reset for every document: a default Document takes a fresh
// 64 KiB chunk from the heap for each parse, which no user who cares about speed would keep.
struct RapidjsonStorage {
    static constexpr std::size_t Size = 16 * 1024;
    alignas(std::max_align_t) char values[Size];
    alignas(std::max_align_t) char parsing[Size];
};

template <class Workload>
void RoundTripRapidjson(benchmark::State& state, const Workload& workload) {
    const typename Workload::Value value = workload.MakeValue();
    typename Workload::Value decoded{};
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::string ticketText;
    const auto storage = std::make_unique<RapidjsonStorage>();
    PoolAllocator valueAllocator(storage->values, RapidjsonStorage::Size);
    PoolAllocator parseAllocator(storage->parsing, RapidjsonStorage::Size);
    const auto roundTrip = [&] {
        buffer.Clear();
        writer.Reset(buffer);
        Workload::Write(writer, value, ticketText);
        valueAllocator.Clear();
        parseAllocator.Clear();
        PooledDocument document(&valueAllocator, 1024, &parseAllocator);
        // Our parser refuses text that is not UTF-8, so the peer validates it too.
        document.Parse<rapidjson::kParseValidateEncodingFlag>(buffer.GetString(), buffer.GetSize());
        return writer.IsComplete() && !document.HasParseError() && document.IsObject() &&
               Workload::Read(document, decoded);
    };
    if (!CheckJsonPeer(state, "rapidjson", workload, roundTrip(), buffer, decoded)) {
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

template <class Workload>
void Register(const std::string& name, const Workload& workload) {
    const std::string prefix = "BM_RoundTrip_" + name;
    benchmark::RegisterBenchmark((prefix + "/binary/ours").c_str(), [workload](benchmark::State& state) {
        RoundTripOurs(state, workload, Messages::BinaryMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark((prefix + "/binary/protobuf").c_str(), [workload](benchmark::State& state) {
        RoundTripProtobuf(state, workload);
    });
    benchmark::RegisterBenchmark((prefix + "/json/ours").c_str(), [workload](benchmark::State& state) {
        RoundTripOurs(state, workload, Messages::JsonMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark((prefix + "/json/simdjson+rapidjson").c_str(),
                                 [workload](benchmark::State& state) {
                                     RoundTripSimdjsonRapidjson(state, workload);
                                 });
    benchmark::RegisterBenchmark((prefix + "/json/rapidjson").c_str(), [workload](benchmark::State& state) {
        RoundTripRapidjson(state, workload);
    });
}

// 1 KiB of service names, as a long text of plain characters.
std::string MakeLongText() {
    std::string text;
    while (text.size() < 1024) {
        text += "service.directory.lookup/";
    }
    text.resize(1024);
    return text;
}

Ticket MakeTicket() {
    Ticket ticket(32);
    for (unsigned int index = 0; index < ticket.GetSize(); ++index) {
        ticket.GetData()[index] = static_cast<unsigned char>(index * 73 + 41);
    }
    return ticket;
}

[[maybe_unused]] const bool registered = [] {
    Register("Flag", FlagWorkload{});
    Register("Number", NumberWorkload{});
    Register("String", StringWorkload{"service.directory.lookup"});
    Register("String1KiB", StringWorkload{MakeLongText()});
    Register("AuthenticationRequest", AuthenticationRequestWorkload{"alice@example.org", MakeTicket()});
    Register("Error", ErrorWorkload{});
    return true;
}();

}  // namespace
