// What a server does with the library, request after request: a batch of 20 requests of 10 message classes
// in one format, each a (content type, payload) pair as the transport hands it over. Ours finds the class
// by the content type in the message catalogue, decodes the payload into the message it keeps for that
// class, and answers with the message encoded back (an echo) and the reply's content type. The peers do the
// same job the way their users would: protobuf receives an envelope whose oneof case stands in for the
// content type; the hand-written simdjson reader with a RapidJSON writer receives documents that carry a
// member "type" and are otherwise ours byte for byte (a service description list, which is an array, sits
// in the member "value" beside it). Names are BM_ServerLoop/<format>/<implementation>; an iteration serves
// the whole batch and counts 20 items.
//
// Each peer really decodes every member, refuses what our decoder refuses and encodes the whole reply.
// Before timing, every implementation serves the batch once and is checked request by request: our decoded
// message equals the input, a peer's decoded values equal the input, and every reply equals its request
// (an echo; for the JSON peer that makes its reply, less the member "type", our reply byte for byte).
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "BenchSupport.h"
#include "peers.pb.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationResultMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using BenchSupport::JsonWriter;
using BenchSupport::WriteKey;
using BenchSupport::WriteString;
using Envelope = varnhold::bench::ServerRequest;
using JsonObject = simdjson::dom::object;

// ---------------------------------------------------------------------------------------------------------
// The classes of the batch. Each holds one request's value and knows our message for it, its place in the
// protobuf envelope, and its members in the JSON peer's document ("type" names it there). A peer decodes
// into one of each, reused from request to request as our server reuses its messages.

struct Flag {
    using Message = Messages::BooleanMessage;
    static constexpr std::string_view Type = "boolean";
    static constexpr auto Case = Envelope::kFlag;

    bool value = false;

    Message MakeMessage() const { return Message(value); }
    void Fill(Envelope& envelope) const { envelope.mutable_flag()->set_value(value); }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const { return envelope.flag().value() == value; }
    bool Read(const JsonObject& object) { return BenchSupport::ReadDocument(object, value); }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "value");
        writer.Bool(value);
    }
    friend bool operator==(const Flag&, const Flag&) = default;
};

struct Number {
    using Message = Messages::UnsignedInteger32Message;
    static constexpr std::string_view Type = "unsigned-integer-32";
    static constexpr auto Case = Envelope::kNumber;

    unsigned int value = 0;

    Message MakeMessage() const { return Message(value); }
    void Fill(Envelope& envelope) const { envelope.mutable_number()->set_value(value); }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const { return envelope.number().value() == value; }
    bool Read(const JsonObject& object) { return BenchSupport::ReadDocument(object, value); }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "value");
        writer.Uint(value);
    }
    friend bool operator==(const Number&, const Number&) = default;
};

struct Number64 {
    using Message = Messages::UnsignedInteger64Message;
    static constexpr std::string_view Type = "unsigned-integer-64";
    static constexpr auto Case = Envelope::kNumber64;

    std::uint64_t value = 0;

    Message MakeMessage() const { return Message(value); }
    void Fill(Envelope& envelope) const { envelope.mutable_number64()->set_value(value); }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const { return envelope.number64().value() == value; }
    bool Read(const JsonObject& object) { return !object["value"].get_uint64().get(value); }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "value");
        writer.Uint64(value);
    }
    friend bool operator==(const Number64&, const Number64&) = default;
};

struct Text {
    using Message = Messages::StringMessage;
    static constexpr std::string_view Type = "string";
    static constexpr auto Case = Envelope::kText;

    std::string value;

    Message MakeMessage() const { return Message(QX::UniString(std::string_view(value))); }
    void Fill(Envelope& envelope) const { envelope.mutable_text()->set_value(value); }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const { return envelope.text().value() == value; }
    bool Read(const JsonObject& object) { return BenchSupport::ReadDocument(object, value); }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "value");
        WriteString(writer, value);
    }
    friend bool operator==(const Text&, const Text&) = default;
};

struct FlagList {
    using Message = Messages::BooleanListMessage;
    static constexpr std::string_view Type = "boolean-list";
    static constexpr auto Case = Envelope::kFlagList;

    std::vector<bool> value;

    Message MakeMessage() const {
        Message message;
        for (const bool flag : value) {
            message.GetValue().Append(flag);
        }
        return message;
    }
    void Fill(Envelope& envelope) const {
        for (const bool flag : value) {
            envelope.mutable_flag_list()->add_values(flag);
        }
    }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const {
        const auto& flags = envelope.flag_list().values();
        return std::equal(value.begin(), value.end(), flags.begin(), flags.end());
    }
    bool Read(const JsonObject& object) {
        simdjson::dom::array flags;
        if (object["value"].get_array().get(flags)) {
            return false;
        }
        value.clear();
        for (const simdjson::dom::element element : flags) {
            bool flag = false;
            if (element.get_bool().get(flag)) {
                return false;
            }
            value.push_back(flag);
        }
        return true;
    }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "value");
        writer.StartArray();
        for (const bool flag : value) {
            writer.Bool(flag);
        }
        writer.EndArray();
    }
    friend bool operator==(const FlagList&, const FlagList&) = default;
};

// An authentication request: a user name and a ticket.
struct Credentials {
    using Message = Messages::AuthenticationRequestMessage;
    static constexpr std::string_view Type = "authentication-request";
    static constexpr auto Case = Envelope::kAuthenticationRequest;

    BenchSupport::AuthenticationRequest value;

    Message MakeMessage() const {
        return Message(QX::UniString(std::string_view(value.username)), value.ticket);
    }
    void Fill(Envelope& envelope) const {
        envelope.mutable_authentication_request()->set_username(value.username);
        envelope.mutable_authentication_request()->set_ticket(value.ticket.GetData(), value.ticket.GetSize());
    }
    // Our binary decoder refuses an empty user name (the JSON one an empty ticket too, as ReadDocument does).
    static bool Accepts(const Envelope& envelope) {
        return !envelope.authentication_request().username().empty();
    }
    bool Equals(const Envelope& envelope) const {
        return envelope.authentication_request().username() == value.username &&
               envelope.authentication_request().ticket() == value.ticket.ToStringView();
    }
    bool Read(const JsonObject& object) { return BenchSupport::ReadDocument(object, value); }
    // The ticket goes through our Base64, as in BenchSupport's writer.
    void Write(JsonWriter& writer, std::string& ticketText) const {
        BenchSupport::Base64::Encode(value.ticket.GetData(), value.ticket.GetSize(), ticketText);
        WriteKey(writer, "username");
        WriteString(writer, value.username);
        WriteKey(writer, "ticket");
        WriteString(writer, ticketText);
    }
    friend bool operator==(const Credentials&, const Credentials&) = default;
};

struct Failure {
    using Message = Messages::ErrorMessage;
    static constexpr std::string_view Type = "error";
    static constexpr auto Case = Envelope::kError;

    BenchSupport::Error value;

    Message MakeMessage() const { return Message(value.code, QX::UniString(std::string_view(value.text))); }
    void Fill(Envelope& envelope) const {
        envelope.mutable_error()->set_error_code(value.code);
        envelope.mutable_error()->set_error_message(value.text);
    }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const {
        return envelope.error().error_code() == value.code && envelope.error().error_message() == value.text;
    }
    bool Read(const JsonObject& object) { return BenchSupport::ReadDocument(object, value); }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "error-message");
        WriteString(writer, value.text);
        WriteKey(writer, "error-code");
        writer.Uint(value.code);
    }
    friend bool operator==(const Failure&, const Failure&) = default;
};

// A list of service descriptions. Our document is the array itself; the peer's holds it in "value".
struct Directory {
    using Message = BenchSupport::DescriptionListMessage;
    static constexpr std::string_view Type = "service-description-list";
    static constexpr auto Case = Envelope::kServiceDescriptions;

    BenchSupport::Descriptions value;

    Message MakeMessage() const { return BenchSupport::MakeDescriptionList(value); }
    void Fill(Envelope& envelope) const {
        for (const BenchSupport::Description& entry : value) {
            varnhold::bench::ServiceDescription* added =
                envelope.mutable_service_descriptions()->add_entries();
            added->set_name(entry.name);
            added->set_major_version(entry.majorVersion);
            added->set_minor_version(entry.minorVersion);
            added->set_patch_version(entry.patchVersion);
        }
    }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const {
        const auto& entries = envelope.service_descriptions().entries();
        return std::equal(value.begin(), value.end(), entries.begin(), entries.end(),
                          [](const BenchSupport::Description& expected, const auto& entry) {
                              return entry.name() == expected.name &&
                                     entry.major_version() == expected.majorVersion &&
                                     entry.minor_version() == expected.minorVersion &&
                                     entry.patch_version() == expected.patchVersion;
                          });
    }
    bool Read(const JsonObject& object) {
        simdjson::dom::array entries;
        return !object["value"].get_array().get(entries) && BenchSupport::ReadDescriptions(entries, value);
    }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "value");
        BenchSupport::WriteDocument(writer, value);
    }
    friend bool operator==(const Directory&, const Directory&) = default;
};

// An authentication result: the user id.
struct UserId {
    using Message = Messages::AuthenticationResultMessage;
    static constexpr std::string_view Type = "authentication-result";
    static constexpr auto Case = Envelope::kAuthenticationResult;

    std::string value;

    Message MakeMessage() const { return Message(QX::UniString(std::string_view(value))); }
    void Fill(Envelope& envelope) const { envelope.mutable_authentication_result()->set_user_id(value); }
    // Both our decoders refuse an empty user id.
    static bool Accepts(const Envelope& envelope) {
        return !envelope.authentication_result().user_id().empty();
    }
    bool Equals(const Envelope& envelope) const {
        return envelope.authentication_result().user_id() == value;
    }
    bool Read(const JsonObject& object) {
        return BenchSupport::ReadMember(object, "user-id", value) && !value.empty();
    }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "user-id");
        WriteString(writer, value);
    }
    friend bool operator==(const UserId&, const UserId&) = default;
};

// A service version, as the entity message of one.
struct Version {
    using Message = Messages::EntityMessage<::Communication::ServiceVersion, Messages::Message>;
    static constexpr std::string_view Type = "service-version";
    static constexpr auto Case = Envelope::kServiceVersion;

    unsigned int majorVersion = 0;
    unsigned int minorVersion = 0;
    unsigned int patchVersion = 0;

    Message MakeMessage() const {
        return Message(::Communication::ServiceVersion(majorVersion, minorVersion, patchVersion));
    }
    void Fill(Envelope& envelope) const {
        envelope.mutable_service_version()->set_major_version(majorVersion);
        envelope.mutable_service_version()->set_minor_version(minorVersion);
        envelope.mutable_service_version()->set_patch_version(patchVersion);
    }
    static bool Accepts(const Envelope&) { return true; }
    bool Equals(const Envelope& envelope) const {
        const varnhold::bench::ServiceVersion& version = envelope.service_version();
        return version.major_version() == majorVersion && version.minor_version() == minorVersion &&
               version.patch_version() == patchVersion;
    }
    bool Read(const JsonObject& object) {
        return BenchSupport::ReadMember(object, "major-version", majorVersion) &&
               BenchSupport::ReadMember(object, "minor-version", minorVersion) &&
               BenchSupport::ReadMember(object, "patch-version", patchVersion);
    }
    void Write(JsonWriter& writer, std::string&) const {
        WriteKey(writer, "major-version");
        writer.Uint(majorVersion);
        WriteKey(writer, "minor-version");
        writer.Uint(minorVersion);
        WriteKey(writer, "patch-version");
        writer.Uint(patchVersion);
    }
    friend bool operator==(const Version&, const Version&) = default;
};

template <class... Kinds>
struct KindList {
    using Request = std::variant<Kinds...>;
    // One value of every class, which a peer decodes into.
    using Decoded = std::tuple<Kinds...>;

    // Serves the request with the first class that `isKind` accepts; answers false when none does. Both
    // are called with a std::type_identity of the class.
    template <class IsKind, class Serve>
    static bool Dispatch(IsKind isKind, Serve serve) {
        bool served = false;
        static_cast<void>(
            ((isKind(std::type_identity<Kinds>{}) && (served = serve(std::type_identity<Kinds>{}), true)) ||
             ...));
        return served;
    }
};

using Classes =
    KindList<Flag, Number, Number64, Text, FlagList, Credentials, Failure, Directory, UserId, Version>;
using Request = Classes::Request;

// The batch: two requests of every class, mixed as a server's traffic is.
std::vector<Request> MakeBatch() {
    return {
        Flag{true},
        Number{4000000000u},
        Number64{std::uint64_t{0xFEDCBA9876543210u}},
        Text{"service.directory.lookup"},
        FlagList{{true, false, true, true, false, false, true, false, true, true}},
        Credentials{{"alice@example.org", BenchSupport::MakeTicket()}},
        Failure{{404, "Service not found: directory.lookup"}},
        Directory{BenchSupport::MakeDescriptions(5)},
        UserId{"user-17"},
        Version{2, 7, 1},
        Directory{BenchSupport::MakeDescriptions(4)},
        Number{17},
        UserId{"bob@example.org"},
        FlagList{{false, true, false}},
        Failure{{500, "Internal error while reading the service directory"}},
        Version{1, 0, 12},
        Text{"Grüße aus dem Dienstverzeichnis"},
        Number64{std::uint64_t{42}},
        Credentials{{"carol", BenchSupport::MakeTicket()}},
        Flag{false},
    };
}

// ---------------------------------------------------------------------------------------------------------
// The loop. Serving request `index` answers whether it was served; checking it, after it was served,
// answers what differs from the input, or nothing.

// Runs `prepare`, reporting to `state` what it throws; answers whether it returned.
template <class Prepare>
[[nodiscard]] bool Prepared(benchmark::State& state, Prepare prepare) {
    try {
        prepare();
        return true;
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("preparing the batch failed: ") + failure.what()).c_str());
        return false;
    }
}

// Serves the batch of `count` requests once with a check after every request, then times whole batches.
template <class Serve, class Check>
void TimeServerLoop(benchmark::State& state, const char* implementation, std::size_t count, Serve serve,
                    Check check) {
    std::string mismatch;
    try {
        for (std::size_t index = 0; index < count && mismatch.empty(); ++index) {
            mismatch = serve(index) ? check(index) : "refused the request";
            if (!mismatch.empty()) {
                mismatch += " (request " + std::to_string(index) + ")";
            }
        }
    } catch (const std::exception& failure) {
        mismatch = std::string("round trip failed: ") + failure.what();
    }
    if (!mismatch.empty()) {
        state.SkipWithError((std::string(implementation) + ": " + mismatch).c_str());
        return;
    }
    for (auto _ : state) {
        for (std::size_t index = 0; index < count; ++index) {
            if (!serve(index)) {
                state.SkipWithError((std::string(implementation) + ": round trip failed").c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// A request as the transport hands it over.
struct WireRequest {
    std::string contentType;
    std::string payload;
};

// Our server: the class by the content type, the payload decoded into the message kept for that class,
// the message encoded back as the reply.
class OurServer final {
public:
    // Answers the message that the payload was decoded into, or null when no class has the content type.
    // Throws what the codec throws.
    const Messages::Message* Serve(const WireRequest& request) {
        const Messages::MessageCatalogue::Entry* entry =
            Messages::MessageCatalogue::Find(request.contentType);
        if (entry == nullptr) {
            return nullptr;
        }
        const Handler& handler = HandlerFor(*entry);
        QX::MemoryIBinaryChannel input(request.payload);
        handler.codec->Decode(input, *handler.message);
        reply_.Clear();
        handler.codec->Encode(reply_, *handler.message);
        // The reply is of the request's class and format: its content type is the entry's (which the first,
        // checked pass compares with the codec's answer for the message).
        replyType_ = &entry->GetContentType();
        benchmark::DoNotOptimize(reply_.GetData());
        benchmark::DoNotOptimize(replyType_);
        return handler.message.get();
    }

    std::string_view GetReply() const noexcept { return reply_.GetBytes(); }
    const QX::UniString& GetReplyType() const noexcept { return *replyType_; }
    // The codec of the last reply's format.
    const Messages::MessageCodec& GetReplyCodec() const {
        return *CodecFor(Messages::MessageCatalogue::Find(replyType_->ToStringView())->GetFormat());
    }

private:
    // What the server keeps for one class: the message that its requests are decoded into, made on the
    // class's first request and reused for every later one, as a server reuses its message objects rather
    // than making one per request (a decoder replaces the whole value, so nothing of one request stays for
    // the next); and the codec of the class's format, one per format for the server's whole life.
    struct Handler {
        std::unique_ptr<Messages::Message> message;
        Messages::MessageCodec* codec = nullptr;
    };

    const Handler& HandlerFor(const Messages::MessageCatalogue::Entry& entry) {
        auto [place, added] = handlers_.try_emplace(&entry);
        if (added) {
            try {
                place->second = Handler{entry.Create(), CodecFor(entry.GetFormat())};
            } catch (...) {
                handlers_.erase(place);
                throw;
            }
        }
        return place->second;
    }

    Messages::MessageCodec* CodecFor(const Messages::MessageFormat& format) const {
        const bool binary = format.GetId() == Messages::BinaryMessageFormat::GetInstance().GetId();
        return (binary ? binaryCodec_ : jsonCodec_).Get();
    }

    QX::Ref<Messages::MessageCodec, QX::AtomicCounter> binaryCodec_ =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    QX::Ref<Messages::MessageCodec, QX::AtomicCounter> jsonCodec_ =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    std::unordered_map<const Messages::MessageCatalogue::Entry*, Handler> handlers_;
    QX::MemoryOBinaryChannel reply_;
    const QX::UniString* replyType_ = nullptr;
};

void ServeOurs(benchmark::State& state, const Messages::MessageFormat& format) {
    const std::vector<Request> batch = MakeBatch();
    std::vector<WireRequest> requests;
    const bool prepared = Prepared(state, [&] {
        const auto client = Messages::MessageCodecFactory::CreateCodec(format);
        QX::MemoryOBinaryChannel output;
        for (const Request& request : batch) {
            std::visit(
                [&](const auto& kind) {
                    const auto message = kind.MakeMessage();
                    output.Clear();
                    client->Encode(output, message);
                    requests.push_back(
                        WireRequest{client->GetContentType(message).ToStdString(), output.ToString()});
                },
                request);
        }
    });
    if (!prepared) {
        return;
    }
    OurServer server;
    const Messages::Message* decoded = nullptr;
    const auto serve = [&](std::size_t index) {
        return (decoded = server.Serve(requests[index])) != nullptr;
    };
    const auto check = [&](std::size_t index) -> std::string {
        const bool same = std::visit(
            [&](const auto& kind) {
                using Message = typename std::decay_t<decltype(kind)>::Message;
                const auto* message = dynamic_cast<const Message*>(decoded);
                return message != nullptr && *message == kind.MakeMessage();
            },
            batch[index]);
        if (!same) {
            return "the decoded message differs from the input";
        }
        if (server.GetReply() != requests[index].payload ||
            server.GetReplyType() != requests[index].contentType ||
            server.GetReplyCodec().GetContentType(*decoded) != server.GetReplyType()) {
            return "the reply differs from the request";
        }
        return {};
    };
    TimeServerLoop(state, "ours", requests.size(), serve, check);
}

// ---------------------------------------------------------------------------------------------------------
// The peers.

void ServeProtobuf(benchmark::State& state) {
    const std::vector<Request> batch = MakeBatch();
    std::vector<std::string> requests;
    for (const Request& request : batch) {
        Envelope envelope;
        std::visit([&envelope](const auto& kind) { kind.Fill(envelope); }, request);
        requests.push_back(envelope.SerializeAsString());
    }
    Envelope decoded;
    std::string reply;
    const auto serve = [&](std::size_t index) {
        if (!decoded.ParseFromString(requests[index])) {
            return false;
        }
        const bool served = Classes::Dispatch(
            [&]<class Kind>(std::type_identity<Kind>) { return decoded.content_case() == Kind::Case; },
            [&]<class Kind>(std::type_identity<Kind>) {
                return Kind::Accepts(decoded) && decoded.SerializeToString(&reply);
            });
        benchmark::DoNotOptimize(reply.data());
        return served;
    };
    const auto check = [&](std::size_t index) -> std::string {
        if (!std::visit([&decoded](const auto& kind) { return kind.Equals(decoded); }, batch[index])) {
            return "the decoded values differ from the input";
        }
        return reply == requests[index] ? "" : "the reply differs from the request";
    };
    TimeServerLoop(state, "protobuf", requests.size(), serve, check);
}

// The peer's request: our document with the member "type" first. A document that is not an object (the
// service description list) goes into the member "value".
std::string WithType(std::string_view type, std::string_view document) {
    const std::string member = "\"type\":\"" + std::string(type) + "\"";
    if (document.starts_with('{')) {
        return "{" + member + "," + std::string(document.substr(1));
    }
    return "{" + member + ",\"value\":" + std::string(document) + "}";
}

void ServeSimdjsonRapidjson(benchmark::State& state) {
    const std::vector<Request> batch = MakeBatch();
    // Padded for simdjson, which then parses them where they are, as a server's receive buffer would be.
    std::vector<simdjson::padded_string> requests;
    const bool prepared = Prepared(state, [&] {
        for (const Request& request : batch) {
            std::visit(
                [&requests](const auto& kind) {
                    requests.emplace_back(
                        WithType(kind.Type, BenchSupport::OurJsonDocument(kind.MakeMessage())));
                },
                request);
        }
    });
    if (!prepared) {
        return;
    }
    simdjson::dom::parser parser;
    Classes::Decoded decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::string ticketText;
    const auto serve = [&](std::size_t index) {
        JsonObject object;
        std::string_view type;
        if (parser.parse(requests[index]).get_object().get(object) ||
            !BenchSupport::ReadMember(object, "type", type)) {
            return false;
        }
        return Classes::Dispatch([type]<class Kind>(std::type_identity<Kind>) { return type == Kind::Type; },
                                 [&]<class Kind>(std::type_identity<Kind>) {
                                     Kind& value = std::get<Kind>(decoded);
                                     if (!value.Read(object)) {
                                         return false;
                                     }
                                     BenchSupport::ResetWriter(writer, buffer);
                                     writer.StartObject();
                                     WriteKey(writer, "type");
                                     WriteString(writer, Kind::Type);
                                     value.Write(writer, ticketText);
                                     writer.EndObject();
                                     benchmark::DoNotOptimize(buffer.GetString());
                                     return writer.IsComplete();
                                 });
    };
    const auto check = [&](std::size_t index) -> std::string {
        const bool same =
            std::visit([&decoded]<class Kind>(const Kind& kind) { return std::get<Kind>(decoded) == kind; },
                       batch[index]);
        if (!same) {
            return "the decoded values differ from the input";
        }
        const std::string_view expected(requests[index].data(), requests[index].size());
        if (BenchSupport::Written(buffer) != expected) {
            return "the reply differs from ours: " + std::string(BenchSupport::Written(buffer)) +
                   " instead of " + std::string(expected);
        }
        return {};
    };
    TimeServerLoop(state, "simdjson+rapidjson", requests.size(), serve, check);
}

// ---------------------------------------------------------------------------------------------------------

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("BM_ServerLoop/binary/ours", [](benchmark::State& state) {
        ServeOurs(state, Messages::BinaryMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark("BM_ServerLoop/binary/protobuf", ServeProtobuf);
    benchmark::RegisterBenchmark("BM_ServerLoop/json/ours", [](benchmark::State& state) {
        ServeOurs(state, Messages::JsonMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark("BM_ServerLoop/json/simdjson+rapidjson", ServeSimdjsonRapidjson);
    return true;
}();

}  // namespace
