// Round trips of a detailed error that carries a JSON payload of about 10 KiB (typed values -> bytes ->
// typed values), JSON only: our codec against a simdjson reader with a RapidJSON writer, RapidJSON alone,
// and nlohmann/json. Names follow BM_RoundTrip_<Workload>/<format>/<implementation>, as the value message
// benchmarks do.
//
// The payload is an arbitrary JSON value that the receiver keeps as a tree, so every peer keeps it as its
// library's own tree: simdjson's element while its parser lives, a RapidJSON value in a pooled document,
// an nlohmann/json value. Every peer writes the whole data container (envelope, error, details, payload)
// the way ours does, checks the envelope's content type exactly, and reads the members with exact type
// checks and the unsigned 32-bit range. BenchSupport checks the first round trip of each before timing it.
// The payload holds integers, strings (some with escapes), booleans, null and nested objects and arrays,
// but no fractions: each library prints doubles its own way, which no byte-for-byte check could bridge.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>
#include <string_view>
#include <utility>

#include "BenchSupport.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using BenchSupport::FindMember;
using BenchSupport::FindObject;
using BenchSupport::JsonWriter;
using BenchSupport::NlohmannJson;
using BenchSupport::ReadMember;
using BenchSupport::WriteKey;
using BenchSupport::WriteString;

constexpr std::string_view ContainerContentType =
    "application/vnd.kolvenmark.varnhold.generic-service-1.0.detailed-error-1.0+json";
constexpr unsigned int RecordCount = 100;

// The input: an error whose details carry a lookup report.
struct Input {
    unsigned int code = 503;
    std::string text = "Directory lookup failed.";
    std::string message = "3 of 100 replicas did not answer in time.";
    std::string reason = "GenericError";
    std::string dataContentType = "application/vnd.kolvenmark.varnhold.directory-1.0.lookup-report-1.0+json";
    std::string payload;
};

// A compact document as every writer here prints it (strings escape only what all of them escape), of
// about 10 KiB (11207 bytes).
std::string MakePayload() {
    std::string text = R"({"report":"directory.lookup","generation":7,"complete":false,"records":[)";
    for (unsigned int i = 0; i < RecordCount; ++i) {
        const std::string number = std::to_string(i);
        if (i != 0) {
            text += ',';
        }
        text += R"({"id":)" + number + R"(,"name":"lookup-)" + number + '"';
        text += R"(,"active":)" + std::string(i % 4 == 0 ? "false" : "true");
        text += R"(,"offset":)" + std::to_string(-static_cast<int>(i % 5));
        if (i % 3 == 0) {
            text += R"(,"owner":null)";
        } else {
            text += R"(,"owner":{"team":"dir","shard":)" + std::to_string(i % 8) + '}';
        }
        text += R"(,"tags":["eu",")" + std::string(i % 2 == 0 ? "primary" : "replica") + R"("])";
        if (i % 10 == 0) {
            text += R"(,"note":"replica in Zürich said \"stale\"\tretrying\n")";
        }
        text += '}';
    }
    text += R"(],"summary":{"count":100,"unanswered":[17,42,93],"retry":{"after":30,"limit":3}}})";
    return text;
}

Input MakeInput() {
    Input input;
    input.payload = MakePayload();
    return input;
}

Messages::JsonDetailedErrorMessage MakeMessage(const Input& input) {
    const Messages::JsonDetailedErrorMessage::Details details(
        QX::UniString(std::string_view(input.message)), QX::UniString(std::string_view(input.reason)),
        QX::UniString(std::string_view(input.dataContentType)), JSON::JDOMParser().Parse(input.payload));
    return Messages::JsonDetailedErrorMessage(input.code, QX::UniString(std::string_view(input.text)),
                                              details);
}

// A tree as our writer prints it, to compare payloads.
std::string TreeText(const QX::Ref<JSON::Value, QX::Counter>& tree) {
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, false, 0);
    writer.Write(tree);
    return output.ToString();
}

bool SameMessage(const Messages::JsonDetailedErrorMessage& left,
                 const Messages::JsonDetailedErrorMessage& right) {
    if (left.GetErrorCode() != right.GetErrorCode() || left.HasDetails() != right.HasDetails() ||
        !(left.GetErrorMessage() == right.GetErrorMessage())) {
        return false;
    }
    if (!left.HasDetails()) {
        return true;
    }
    const Messages::JsonDetailedErrorMessage::Details& first = left.GetDetails();
    const Messages::JsonDetailedErrorMessage::Details& second = right.GetDetails();
    return first.message == second.message && first.reason == second.reason &&
           first.dataContentType == second.dataContentType && first.data.IsNull() == second.data.IsNull() &&
           (first.data.IsNull() || TreeText(first.data) == TreeText(second.data));
}

// ---------------------------------------------------------------------------------------------------------
// The error as a peer holds it, with the payload as its library's tree. The details carry a payload
// exactly when their data content type is not empty; our writer has the same rule.

template <class Payload>
struct DetailedError {
    unsigned int code = 0;
    std::string text;
    bool hasDetails = false;
    std::string message;
    std::string reason;
    std::string dataContentType;
    Payload data{};

    // Everything but the payload, which each peer compares its own way.
    bool SameFields(const DetailedError& other) const {
        return code == other.code && text == other.text && hasDetails == other.hasDetails &&
               message == other.message && reason == other.reason && dataContentType == other.dataContentType;
    }
};

template <class Payload>
DetailedError<Payload> MakeFields(const Input& input) {
    DetailedError<Payload> error;
    error.code = input.code;
    error.text = input.text;
    error.hasDetails = true;
    error.message = input.message;
    error.reason = input.reason;
    error.dataContentType = input.dataContentType;
    return error;
}

// The data container around the error, as ours writes it; `writePayload` writes the payload.
template <class Payload, class WritePayload>
void WriteDetailedError(JsonWriter& writer, const DetailedError<Payload>& error, WritePayload writePayload) {
    writer.StartObject();
    WriteKey(writer, "data-content-type");
    WriteString(writer, ContainerContentType);
    WriteKey(writer, "data");
    writer.StartObject();
    WriteKey(writer, "error-message");
    WriteString(writer, error.text);
    WriteKey(writer, "error-code");
    writer.Uint(error.code);
    if (error.hasDetails) {
        WriteKey(writer, "details");
        writer.StartObject();
        WriteKey(writer, "message");
        WriteString(writer, error.message);
        WriteKey(writer, "reason");
        WriteString(writer, error.reason);
        if (!error.dataContentType.empty()) {
            WriteKey(writer, "data-content-type");
            WriteString(writer, error.dataContentType);
            WriteKey(writer, "data");
            writePayload(writer, error.data);
        }
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
}

// ---------------------------------------------------------------------------------------------------------
// simdjson reads, RapidJSON writes.

// Writes `element` and everything below it. Strings and names go through RapidJSON, so they are escaped
// as in the rest of the document.
void WriteElement(JsonWriter& writer, simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::ARRAY: {
            // value_unsafe() answers a reference into the temporary result, so the array is copied out
            // before the loop; the same goes for the object below.
            const simdjson::dom::array array = element.get_array().value_unsafe();
            writer.StartArray();
            for (const simdjson::dom::element item : array) {
                WriteElement(writer, item);
            }
            writer.EndArray();
            break;
        }
        case simdjson::dom::element_type::OBJECT: {
            const simdjson::dom::object object = element.get_object().value_unsafe();
            writer.StartObject();
            for (const simdjson::dom::key_value_pair member : object) {
                writer.Key(member.key.data(), static_cast<rapidjson::SizeType>(member.key.size()));
                WriteElement(writer, member.value);
            }
            writer.EndObject();
            break;
        }
        case simdjson::dom::element_type::INT64:
            writer.Int64(element.get_int64().value_unsafe());
            break;
        case simdjson::dom::element_type::UINT64:
            writer.Uint64(element.get_uint64().value_unsafe());
            break;
        case simdjson::dom::element_type::DOUBLE:
            writer.Double(element.get_double().value_unsafe());
            break;
        case simdjson::dom::element_type::STRING:
            WriteString(writer, element.get_string().value_unsafe());
            break;
        case simdjson::dom::element_type::BOOL:
            writer.Bool(element.get_bool().value_unsafe());
            break;
        case simdjson::dom::element_type::NULL_VALUE:
            writer.Null();
            break;
    }
}

// The payload stays in the parser's document: it lives until the parser parses again.
bool ReadDetailedError(const simdjson::dom::object& document, DetailedError<simdjson::dom::element>& out) {
    std::string_view contentType;
    simdjson::dom::object error;
    if (!ReadMember(document, "data-content-type", contentType) || contentType != ContainerContentType ||
        !ReadMember(document, "data", error) || !ReadMember(error, "error-message", out.text) ||
        !ReadMember(error, "error-code", out.code)) {
        return false;
    }
    simdjson::dom::element found;
    const simdjson::error_code detailsFound = error["details"].get(found);
    out.hasDetails = detailsFound != simdjson::NO_SUCH_FIELD;
    out.message.clear();
    out.reason.clear();
    out.dataContentType.clear();
    out.data = simdjson::dom::element();
    if (!out.hasDetails) {
        return true;
    }
    simdjson::dom::object details;
    if (detailsFound != simdjson::SUCCESS || found.get_object().get(details) ||
        !ReadMember(details, "message", out.message) || !ReadMember(details, "reason", out.reason)) {
        return false;
    }
    const simdjson::error_code typeFound = details["data-content-type"].get(found);
    if (typeFound == simdjson::NO_SUCH_FIELD) {
        return true;
    }
    return typeFound == simdjson::SUCCESS && ReadMember(details, "data-content-type", out.dataContentType) &&
           !details["data"].get(out.data);
}

void RoundTripSimdjsonRapidjson(benchmark::State& state) {
    const Input input = MakeInput();
    DetailedError<simdjson::dom::element> value = MakeFields<simdjson::dom::element>(input);
    simdjson::dom::parser inputParser;
    if (inputParser.parse(input.payload).get(value.data)) {
        state.SkipWithError("simdjson+rapidjson: the payload is not accepted");
        return;
    }
    DetailedError<simdjson::dom::element> decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    simdjson::dom::parser parser;
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        WriteDetailedError(writer, value, WriteElement);
        BenchSupport::PadForSimdjson(buffer);
        simdjson::dom::object document;
        return writer.IsComplete() &&
               !parser.parse(buffer.GetString(), buffer.GetSize(), false).get_object().get(document) &&
               ReadDetailedError(document, decoded);
    };
    const auto makeOurs = [&input] { return MakeMessage(input); };
    const bool succeeded = roundTrip();
    // simdjson's own printer, not the walker under test, compares the payloads; a decoded payload exists
    // only after a successful read of a content type.
    const bool same = succeeded && decoded.SameFields(value) &&
                      simdjson::to_string(decoded.data) == simdjson::to_string(value.data);
    if (BenchSupport::CheckJsonPeer(state, "simdjson+rapidjson", makeOurs, BenchSupport::Written(buffer),
                                    succeeded, same)) {
        BenchSupport::TimeRoundTrips(state, "simdjson+rapidjson", roundTrip, &decoded);
    }
}

// ---------------------------------------------------------------------------------------------------------
// RapidJSON alone.

// The payload stays in the document: it lives until the pool hands out the next one.
bool ReadDetailedError(const rapidjson::Value& document, DetailedError<const rapidjson::Value*>& out) {
    std::string_view contentType;
    const rapidjson::Value* error = document.IsObject() ? FindObject(document, "data") : nullptr;
    if (error == nullptr || !ReadMember(document, "data-content-type", contentType) ||
        contentType != ContainerContentType || !ReadMember(*error, "error-message", out.text) ||
        !ReadMember(*error, "error-code", out.code)) {
        return false;
    }
    const rapidjson::Value* details = FindMember(*error, "details");
    out.hasDetails = details != nullptr;
    out.message.clear();
    out.reason.clear();
    out.dataContentType.clear();
    out.data = nullptr;
    if (details == nullptr) {
        return true;
    }
    if (!details->IsObject() || !ReadMember(*details, "message", out.message) ||
        !ReadMember(*details, "reason", out.reason)) {
        return false;
    }
    if (FindMember(*details, "data-content-type") == nullptr) {
        return true;
    }
    out.data = FindMember(*details, "data");
    return ReadMember(*details, "data-content-type", out.dataContentType) && out.data != nullptr;
}

void RoundTripRapidjson(benchmark::State& state) {
    const Input input = MakeInput();
    DetailedError<const rapidjson::Value*> value = MakeFields<const rapidjson::Value*>(input);
    rapidjson::Document payload;
    payload.Parse<rapidjson::kParseValidateEncodingFlag>(input.payload.data(), input.payload.size());
    if (payload.HasParseError()) {
        state.SkipWithError("rapidjson: the payload is not accepted");
        return;
    }
    value.data = &payload;
    DetailedError<const rapidjson::Value*> decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    // Large enough for the whole document, so that no parse goes back to the heap for another chunk.
    BenchSupport::RapidjsonPool pool(256 * 1024, 64 * 1024);
    const auto writePayload = [](JsonWriter& payloadWriter, const rapidjson::Value* tree) {
        tree->Accept(payloadWriter);
    };
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        WriteDetailedError(writer, value, writePayload);
        const BenchSupport::PooledDocument* document =
            BenchSupport::ParseRapidjson(pool, BenchSupport::Written(buffer));
        return writer.IsComplete() && document != nullptr && ReadDetailedError(*document, decoded);
    };
    const auto makeOurs = [&input] { return MakeMessage(input); };
    const bool succeeded = roundTrip();
    const bool same = decoded.SameFields(value) && decoded.data != nullptr && *decoded.data == payload;
    if (!BenchSupport::CheckJsonPeer(state, "rapidjson", makeOurs, BenchSupport::Written(buffer), succeeded,
                                     same)) {
        return;
    }
    if (pool.Outgrown()) {
        state.SkipWithError("rapidjson: the document outgrew the reused storage");
        return;
    }
    BenchSupport::TimeRoundTrips(state, "rapidjson", roundTrip, &decoded);
}

// ---------------------------------------------------------------------------------------------------------
// nlohmann/json.

// An nlohmann/json value cannot refer to a tree outside its own document, so the document takes a copy
// of the payload, as a user's code would.
NlohmannJson ToJson(const DetailedError<NlohmannJson>& error) {
    NlohmannJson document;
    document["data-content-type"] = ContainerContentType;
    NlohmannJson& payload = document["data"];
    payload["error-message"] = error.text;
    payload["error-code"] = error.code;
    if (error.hasDetails) {
        NlohmannJson& details = payload["details"];
        details["message"] = error.message;
        details["reason"] = error.reason;
        if (!error.dataContentType.empty()) {
            details["data-content-type"] = error.dataContentType;
            details["data"] = error.data;
        }
    }
    return document;
}

// The parsed document is scratch, so the payload is moved out of it instead of being copied.
bool ReadDetailedError(NlohmannJson& document, DetailedError<NlohmannJson>& out) {
    std::string_view contentType;
    if (!document.is_object() || !ReadMember(document, "data-content-type", contentType) ||
        contentType != ContainerContentType) {
        return false;
    }
    const auto error = document.find("data");
    if (error == document.end() || !error->is_object() || !ReadMember(*error, "error-message", out.text) ||
        !ReadMember(*error, "error-code", out.code)) {
        return false;
    }
    const auto details = error->find("details");
    out.hasDetails = details != error->end();
    out.message.clear();
    out.reason.clear();
    out.dataContentType.clear();
    out.data = nullptr;
    if (!out.hasDetails) {
        return true;
    }
    if (!details->is_object() || !ReadMember(*details, "message", out.message) ||
        !ReadMember(*details, "reason", out.reason)) {
        return false;
    }
    if (FindMember(*details, "data-content-type") == nullptr) {
        return true;
    }
    const auto data = details->find("data");
    if (!ReadMember(*details, "data-content-type", out.dataContentType) || data == details->end()) {
        return false;
    }
    out.data = std::move(*data);
    return true;
}

void RoundTripNlohmann(benchmark::State& state) {
    const Input input = MakeInput();
    DetailedError<NlohmannJson> value = MakeFields<NlohmannJson>(input);
    if (!BenchSupport::ParseNlohmann(input.payload, value.data)) {
        state.SkipWithError("nlohmann: the payload is not accepted");
        return;
    }
    DetailedError<NlohmannJson> decoded;
    std::string bytes;
    NlohmannJson document;
    const auto roundTrip = [&] {
        BenchSupport::Dump(ToJson(value), bytes);
        return BenchSupport::ParseNlohmann(bytes, document) && ReadDetailedError(document, decoded);
    };
    const auto makeOurs = [&input] { return MakeMessage(input); };
    const bool succeeded = roundTrip();
    const bool same = decoded.SameFields(value) && decoded.data == value.data;
    if (BenchSupport::CheckJsonPeer(state, "nlohmann", makeOurs, bytes, succeeded, same)) {
        BenchSupport::TimeRoundTrips(state, "nlohmann", roundTrip, &decoded);
    }
}

// ---------------------------------------------------------------------------------------------------------

[[maybe_unused]] const bool registered = [] {
    const std::string prefix = "BM_RoundTrip_DetailedError10KiB";
    benchmark::RegisterBenchmark((prefix + "/json/ours").c_str(), [](benchmark::State& state) {
        BenchSupport::RoundTripOurs(state, Messages::JsonMessageFormat::GetInstance(),
                                    MakeMessage(MakeInput()), SameMessage);
    });
    benchmark::RegisterBenchmark((prefix + "/json/simdjson+rapidjson").c_str(), RoundTripSimdjsonRapidjson);
    benchmark::RegisterBenchmark((prefix + "/json/rapidjson").c_str(), RoundTripRapidjson);
    benchmark::RegisterBenchmark((prefix + "/json/nlohmann").c_str(), RoundTripNlohmann);
    return true;
}();

}  // namespace
