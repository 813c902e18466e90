// Round trips of the value messages (typed values -> bytes -> typed values) through our codecs and through
// what a user would otherwise pick: protobuf for the binary format; for JSON, a hand-written simdjson reader
// with a RapidJSON writer, RapidJSON alone, and nlohmann/json. Names pair up for scripts as
// BM_RoundTrip_<Workload>/<format>/<implementation>, such as "BM_RoundTrip_Flag/json/rapidjson".
//
// Every peer does the whole job of our codec: it writes the same document shape, encodes and decodes the
// ticket in Base64 (through our Base64, so that only the JSON work differs), reads members with exact type
// checks and the unsigned 32-bit range, and refuses what our messages refuse (an empty user name; for JSON
// also an empty ticket). BenchSupport checks the first round trip of each before timing it.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "peers.pb.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using BenchSupport::AuthenticationRequest;
using BenchSupport::Error;
using BenchSupport::JsonWriter;
using BenchSupport::NlohmannJson;
using BenchSupport::Ticket;

// ---------------------------------------------------------------------------------------------------------
// The workloads. Each one knows its input, our message, its protobuf message and its typed value for the
// JSON peers; BenchSupport knows how the peers write and read that value.

struct FlagWorkload {
    using Message = Messages::BooleanMessage;
    using Proto = varnhold::bench::Flag;
    using Value = bool;

    bool value = true;

    Message MakeMessage() const { return Message(value); }
    void Fill(Proto& proto) const { proto.set_value(value); }
    // Accepts and Equals are the two checks BenchSupport::RoundTripProtobuf applies to a decoded
    // protobuf message: whether our message would accept the same content, and whether it matches
    // the input. A flag has no value our message refuses, so Accepts returns true.
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const { return proto.value() == value; }
    Value MakeValue() const { return value; }
};

struct NumberWorkload {
    using Message = Messages::UnsignedInteger32Message;
    using Proto = varnhold::bench::Number;
    using Value = unsigned int;

    // 4000000000 lies above 2147483647, the largest signed 32-bit number, so this workload goes
    // beyond the signed range and into the unsigned 32-bit range that every reader checks.
    unsigned int value = 4000000000u;

    Message MakeMessage() const { return Message(value); }
    void Fill(Proto& proto) const { proto.set_value(value); }
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const { return proto.value() == value; }
    Value MakeValue() const { return value; }
};

struct StringWorkload {
    using Message = Messages::StringMessage;
    using Proto = varnhold::bench::Text;
    using Value = std::string;

    // There is no default: each registration supplies the text, so this one type serves both the
    // short and the long string workloads.
    std::string value;

    Message MakeMessage() const { return Message(QX::UniString(std::string_view(value))); }
    void Fill(Proto& proto) const { proto.set_value(value); }
    static bool Accepts(const Proto&) { return true; }
    bool Equals(const Proto& proto) const { return proto.value() == value; }
    Value MakeValue() const { return value; }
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
        // The ticket is set from its data with an explicit size, so the protobuf field holds the
        // whole buffer; no Base64 takes part on this path, which is why Equals compares the raw
        // bytes.
        proto.set_ticket(ticket.GetData(), ticket.GetSize());
    }
    // The binary decoder of our message refuses an empty user name.
    static bool Accepts(const Proto& proto) { return !proto.username().empty(); }
    bool Equals(const Proto& proto) const {
        return proto.username() == username && proto.ticket() == ticket.ToStringView();
    }
    Value MakeValue() const { return Value{username, ticket}; }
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
};

// ---------------------------------------------------------------------------------------------------------
// The implementations. Each builds its state once, checks one round trip, then times round trips.

template <class Workload>
void RoundTripProtobuf(benchmark::State& state, const Workload& workload) {
    // The source message is filled once, outside the timed loop. Accepts needs no capture because
    // it is static, while the equality check captures the workload by reference, which stays valid
    // because the caller passes the copy held by the registered lambda.
    typename Workload::Proto source;
    workload.Fill(source);
    BenchSupport::RoundTripProtobuf(
        state, source, [](const typename Workload::Proto& decoded) { return Workload::Accepts(decoded); },
        [&workload](const typename Workload::Proto& decoded) { return workload.Equals(decoded); });
}

template <class Workload>
void RoundTripSimdjsonRapidjson(benchmark::State& state, const Workload& workload) {
    // value is the expected result and decoded is the target of every read; buffer, writer,
    // ticketText and parser are built once here and reused by every round trip, which resets the
    // writer and buffer first.
    const typename Workload::Value value = workload.MakeValue();
    typename Workload::Value decoded{};
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::string ticketText;
    simdjson::dom::parser parser;
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        BenchSupport::WriteDocument(writer, value, ticketText);
        // The parse below passes false for reallocation, so simdjson reads straight from buffer,
        // which then needs padding past the end of the document; this call supplies it before each
        // parse.
        BenchSupport::PadForSimdjson(buffer);
        simdjson::dom::object object;
        // The checks run in order and stop at the first failure: an unfinished writer skips the
        // parse, and get returns a simdjson error code that is zero on success, hence the
        // negation. Only after both succeed is the object read into decoded.
        return writer.IsComplete() &&
               !parser.parse(buffer.GetString(), buffer.GetSize(), false).get_object().get(object) &&
               BenchSupport::ReadDocument(object, decoded);
    };
    const auto makeOurs = [&workload] { return workload.MakeMessage(); };
    // The first round trip runs untimed. Its success, its bytes and whether decoded equals value
    // go to CheckJsonPeer together with a maker of our message, and the round trips are timed only
    // when CheckJsonPeer returns true.
    const bool succeeded = roundTrip();
    if (BenchSupport::CheckJsonPeer(state, "simdjson+rapidjson", makeOurs, BenchSupport::Written(buffer),
                                    succeeded, decoded == value)) {
        BenchSupport::TimeRoundTrips(state, "simdjson+rapidjson", roundTrip, &decoded);
    }
}

template <class Workload>
void RoundTripRapidjson(benchmark::State& state, const Workload& workload) {
    const typename Workload::Value value = workload.MakeValue();
    typename Workload::Value decoded{};
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::string ticketText;
    BenchSupport::RapidjsonPool pool(16 * 1024, 16 * 1024);
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        BenchSupport::WriteDocument(writer, value, ticketText);
        const BenchSupport::PooledDocument* document =
            BenchSupport::ParseRapidjson(pool, BenchSupport::Written(buffer));
        // ParseRapidjson has already run before the writer is checked here, and a null document
        // means the parse failed; ReadDocument is reached only when the document is an object.
        return writer.IsComplete() && document != nullptr && document->IsObject() &&
               BenchSupport::ReadDocument(*document, decoded);
    };
    const auto makeOurs = [&workload] { return workload.MakeMessage(); };
    const bool succeeded = roundTrip();
    if (!BenchSupport::CheckJsonPeer(state, "rapidjson", makeOurs, BenchSupport::Written(buffer), succeeded,
                                     decoded == value)) {
        return;
    }
    // This is checked once the first document has been parsed: if the pool outgrew its initial
    // storage of 16 * 1024 = 16384, the benchmark ends with an error instead of being timed.
    if (pool.Outgrown()) {
        state.SkipWithError("rapidjson: the document outgrew the reused storage");
        return;
    }
    BenchSupport::TimeRoundTrips(state, "rapidjson", roundTrip, &decoded);
}

template <class Workload>
void RoundTripNlohmann(benchmark::State& state, const Workload& workload) {
    const typename Workload::Value value = workload.MakeValue();
    typename Workload::Value decoded{};
    std::string bytes;
    std::string ticketText;
    NlohmannJson document;
    const auto roundTrip = [&] {
        // Each round trip builds a fresh nlohmann value from value and dumps it into the same
        // reused string, bytes. That string is then parsed into document, which is read only when
        // it is an object.
        BenchSupport::Dump(BenchSupport::ToNlohmann(value, ticketText), bytes);
        return BenchSupport::ParseNlohmann(bytes, document) && document.is_object() &&
               BenchSupport::ReadDocument(document, decoded);
    };
    const auto makeOurs = [&workload] { return workload.MakeMessage(); };
    const bool succeeded = roundTrip();
    if (BenchSupport::CheckJsonPeer(state, "nlohmann", makeOurs, bytes, succeeded, decoded == value)) {
        BenchSupport::TimeRoundTrips(state, "nlohmann", roundTrip, &decoded);
    }
}

// ---------------------------------------------------------------------------------------------------------

template <class Workload>
void Register(const std::string& name, const Workload& workload) {
    const std::string prefix = "BM_RoundTrip_" + name;
    // The registered lambda copies workload and run, because Register's workload argument is a
    // temporary such as FlagWorkload{} that is gone once registration returns; each run receives a
    // reference to that copy.
    const auto add = [&prefix, &workload](const char* suffix, auto run) {
        benchmark::RegisterBenchmark((prefix + suffix).c_str(),
                                     [workload, run](benchmark::State& state) { run(state, workload); });
    };
    // The two rows for our codec differ only by the format instance, and each builds a fresh
    // message from the copied workload every time the benchmark runs.
    add("/binary/ours", [](benchmark::State& state, const Workload& input) {
        BenchSupport::RoundTripOurs(state, Messages::BinaryMessageFormat::GetInstance(), input.MakeMessage());
    });
    add("/binary/protobuf", RoundTripProtobuf<Workload>);
    add("/json/ours", [](benchmark::State& state, const Workload& input) {
        BenchSupport::RoundTripOurs(state, Messages::JsonMessageFormat::GetInstance(), input.MakeMessage());
    });
    add("/json/simdjson+rapidjson", RoundTripSimdjsonRapidjson<Workload>);
    add("/json/rapidjson", RoundTripRapidjson<Workload>);
    add("/json/nlohmann", RoundTripNlohmann<Workload>);
}

// This runs while the program loads. Six workloads times six implementations gives 36 benchmarks,
// named for example BM_RoundTrip_Number/binary/protobuf.
[[maybe_unused]] const bool registered = [] {
    Register("Flag", FlagWorkload{});
    Register("Number", NumberWorkload{});
    Register("String", StringWorkload{"service.directory.lookup"});
    Register("String1KiB", StringWorkload{BenchSupport::MakeLongText()});
    // The user name is non-empty, as the binary decoder of our message requires and as Accepts
    // checks, so no implementation refuses this input.
    Register("AuthenticationRequest",
             AuthenticationRequestWorkload{"alice@example.org", BenchSupport::MakeTicket()});
    Register("Error", ErrorWorkload{});
    return true;
}();

}  // namespace
