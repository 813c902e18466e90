// Ten mixed messages carried together: built into a multipart message (each message encoded into a part),
// the multipart encoded and decoded, and its parts decoded into ten typed targets after their content types
// were checked. Names follow BM_Multipart10/<format>/<implementation>:
//   ours        the multipart path, with the parts in the same format as the multipart;
//   one-by-one  the same ten messages encoded and decoded one after the other with the same codec, which is
//               the least the receiver pays without the envelope (it would still need the content types);
//   protobuf    (binary only) a repeated oneof: each part says what it holds, as a content type does, and
//               the receiver checks that every part holds what it expects before using it. A message with
//               ten fixed fields would let protobuf skip that check, which our receiver cannot skip, and
//               would tie the message to one set of parts, which a multipart is not;
//   simdjson+rapidjson, nlohmann
//               (JSON only) what a user would write by hand with these libraries: every part's document is
//               written, Base64-encoded (through our Base64, so that only the JSON work differs) into the
//               multipart document, and on the way back every part's content type is checked against its
//               position before its document is read with exact type checks, the unsigned 32-bit range and
//               the refusals of our decoders (an empty user name or ticket).
//
// Before timing, each implementation makes one round trip whose decoded values must equal the input, and a
// JSON peer's document must equal ours byte for byte; a mismatch reports an error instead of a figure, so no
// peer is measured doing less. The parts' documents are written and read by BenchSupport, as in the
// benchmarks of the single messages.
#include <benchmark/benchmark.h>
#include <google/protobuf/util/message_differencer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "BenchSupport.h"
#include "peers.pb.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using BenchSupport::AuthenticationRequest;
using BenchSupport::Base64;
using BenchSupport::Descriptions;
using BenchSupport::Error;
using BenchSupport::JsonWriter;
using BenchSupport::NlohmannJson;
using BenchSupport::ReadMember;
using BenchSupport::WriteKey;
using BenchSupport::WriteString;
using Content = Varnhold::Commons::DataBuffer<unsigned char>;

constexpr std::size_t PartCount = 10;

// The ten values, in part order: the input, and what the JSON peers hand back.
struct Values {
    bool firstFlag = false;
    bool secondFlag = false;
    unsigned int firstNumber = 0;
    unsigned int secondNumber = 0;
    std::string firstText;
    std::string secondText;
    AuthenticationRequest authenticationRequest;
    Error error;
    Descriptions services;
    std::string longText;

    friend bool operator==(const Values&, const Values&) = default;
};

// Calls `visit(index, value)` for the values of `values` in part order until one answers false; answers
// whether all answered true. Writers and readers of the parts go through here, so that they agree on the
// order.
template <class AnyValues, class Visit>
bool ForEachPart(AnyValues& values, Visit visit) {
    return visit(0, values.firstFlag) && visit(1, values.secondFlag) && visit(2, values.firstNumber) &&
           visit(3, values.secondNumber) && visit(4, values.firstText) && visit(5, values.secondText) &&
           visit(6, values.authenticationRequest) && visit(7, values.error) && visit(8, values.services) &&
           visit(9, values.longText);
}

Values MakeValues() {
    Values values;
    values.firstFlag = true;
    values.secondFlag = false;
    values.firstNumber = 7u;
    values.secondNumber = 4000000000u;
    values.firstText = "service.directory.lookup";
    values.secondText = "ready";
    values.authenticationRequest = {"alice@example.org", BenchSupport::MakeTicket()};
    values.error = {404, "Service not found: directory.lookup"};
    values.services = BenchSupport::MakeDescriptions(10);
    values.longText = BenchSupport::MakeLongText();
    return values;
}

// Our ten messages, in part order.
struct Bundle {
    Messages::BooleanMessage firstFlag;
    Messages::BooleanMessage secondFlag;
    Messages::UnsignedInteger32Message firstNumber;
    Messages::UnsignedInteger32Message secondNumber;
    Messages::StringMessage firstText;
    Messages::StringMessage secondText;
    Messages::AuthenticationRequestMessage authenticationRequest;
    Messages::ErrorMessage error;
    BenchSupport::DescriptionListMessage services;
    Messages::StringMessage longText;

    std::array<const Messages::Message*, PartCount> GetMessages() const {
        return {&firstFlag, &secondFlag, &firstNumber,           &secondNumber,
                &firstText, &secondText, &authenticationRequest, &error,
                &services,  &longText};
    }
    std::array<Messages::Message*, PartCount> GetMessages() {
        return {&firstFlag, &secondFlag, &firstNumber,           &secondNumber,
                &firstText, &secondText, &authenticationRequest, &error,
                &services,  &longText};
    }
    void AppendTo(Messages::MultipartMessageBuilder& builder) const {
        for (const Messages::Message* message : GetMessages()) {
            builder.AppendMessage(*message);
        }
    }
    void DecodeFrom(Messages::MultipartMessageDecoder& decoder, const Messages::MultipartMessage& parts) {
        decoder.Decode(parts, firstFlag, secondFlag, firstNumber, secondNumber, firstText, secondText,
                       authenticationRequest, error, services, longText);
    }
    bool Equals(const Bundle& other) const {
        return firstFlag == other.firstFlag && secondFlag == other.secondFlag &&
               firstNumber == other.firstNumber && secondNumber == other.secondNumber &&
               firstText == other.firstText && secondText == other.secondText &&
               authenticationRequest == other.authenticationRequest && error == other.error &&
               services == other.services && longText == other.longText;
    }
};

Bundle MakeBundle(const Values& values) {
    const auto text = [](const std::string& value) { return QX::UniString(std::string_view(value)); };
    Bundle bundle;
    bundle.firstFlag.SetValue(values.firstFlag);
    bundle.secondFlag.SetValue(values.secondFlag);
    bundle.firstNumber.SetValue(values.firstNumber);
    bundle.secondNumber.SetValue(values.secondNumber);
    bundle.firstText.SetValue(text(values.firstText));
    bundle.secondText.SetValue(text(values.secondText));
    bundle.authenticationRequest.SetUsername(text(values.authenticationRequest.username));
    bundle.authenticationRequest.SetTicket(values.authenticationRequest.ticket);
    bundle.error.SetErrorCode(values.error.code);
    bundle.error.SetErrorMessage(text(values.error.text));
    bundle.services = BenchSupport::MakeDescriptionList(values.services);
    bundle.longText.SetValue(text(values.longText));
    return bundle;
}

void MultipartOurs(benchmark::State& state, const Messages::MessageFormat& format) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    const Bundle source = MakeBundle(MakeValues());
    Bundle targets;
    Messages::MultipartMessageBuilder builder(*codec);
    Messages::MultipartMessageDecoder decoder(*codec);
    Messages::MultipartMessage decoded;
    QX::MemoryOBinaryChannel output;
    const auto roundTrip = [&] {
        source.AppendTo(builder);
        const Messages::MultipartMessage multipart = builder.Build();
        output.Clear();
        codec->Encode(output, multipart);
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec->Decode(input, decoded);
        targets.DecodeFrom(decoder, decoded);
    };
    const auto sameAsInput = [&] { return targets.Equals(source); };
    BenchSupport::TimeOurRoundTrips(state, "ours", roundTrip, sameAsInput, &targets);
}

void MultipartOneByOne(benchmark::State& state, const Messages::MessageFormat& format) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    const Bundle source = MakeBundle(MakeValues());
    Bundle targets;
    const auto sources = source.GetMessages();
    const auto destinations = targets.GetMessages();
    QX::MemoryOBinaryChannel output;
    const auto roundTrip = [&] {
        for (std::size_t i = 0; i < PartCount; ++i) {
            output.Clear();
            codec->Encode(output, *sources[i]);
            QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
            codec->Decode(input, *destinations[i]);
        }
    };
    const auto sameAsInput = [&] { return targets.Equals(source); };
    BenchSupport::TimeOurRoundTrips(state, "one-by-one", roundTrip, sameAsInput, &targets);
}

// ---------------------------------------------------------------------------------------------------------
// The protobuf peer. The parsed parts are its typed targets; taking the multipart apart is checking that
// every part holds what its position calls for, and refusing what our decoders refuse (an empty user name).

using ProtoPart = varnhold::bench::Part;

constexpr std::array<ProtoPart::ContentCase, PartCount> ExpectedCases = {ProtoPart::kFlag,
                                                                         ProtoPart::kFlag,
                                                                         ProtoPart::kNumber,
                                                                         ProtoPart::kNumber,
                                                                         ProtoPart::kText,
                                                                         ProtoPart::kText,
                                                                         ProtoPart::kAuthenticationRequest,
                                                                         ProtoPart::kError,
                                                                         ProtoPart::kServiceDescriptions,
                                                                         ProtoPart::kText};

void FillProto(const Values& values, varnhold::bench::Multipart& multipart) {
    multipart.add_parts()->mutable_flag()->set_value(values.firstFlag);
    multipart.add_parts()->mutable_flag()->set_value(values.secondFlag);
    multipart.add_parts()->mutable_number()->set_value(values.firstNumber);
    multipart.add_parts()->mutable_number()->set_value(values.secondNumber);
    multipart.add_parts()->mutable_text()->set_value(values.firstText);
    multipart.add_parts()->mutable_text()->set_value(values.secondText);
    auto* request = multipart.add_parts()->mutable_authentication_request();
    request->set_username(values.authenticationRequest.username);
    request->set_ticket(std::string(values.authenticationRequest.ticket.ToStringView()));
    auto* error = multipart.add_parts()->mutable_error();
    error->set_error_code(values.error.code);
    error->set_error_message(values.error.text);
    auto* services = multipart.add_parts()->mutable_service_descriptions();
    for (const BenchSupport::Description& description : values.services) {
        auto* entry = services->add_entries();
        entry->set_name(description.name);
        entry->set_major_version(description.majorVersion);
        entry->set_minor_version(description.minorVersion);
        entry->set_patch_version(description.patchVersion);
    }
    multipart.add_parts()->mutable_text()->set_value(values.longText);
}

bool TakeApart(const varnhold::bench::Multipart& multipart) {
    if (multipart.parts_size() != static_cast<int>(PartCount)) {
        return false;
    }
    for (std::size_t i = 0; i < PartCount; ++i) {
        if (multipart.parts(static_cast<int>(i)).content_case() != ExpectedCases[i]) {
            return false;
        }
    }
    return !multipart.parts(6).authentication_request().username().empty();
}

void MultipartProtobuf(benchmark::State& state) {
    varnhold::bench::Multipart source;
    FillProto(MakeValues(), source);
    BenchSupport::RoundTripProtobuf(
        state, source, TakeApart, [&source](const varnhold::bench::Multipart& decoded) {
            return google::protobuf::util::MessageDifferencer::Equals(decoded, source);
        });
}

// ---------------------------------------------------------------------------------------------------------
// The JSON peers. Their typed values are plain C++ values, read back part by part in the order of
// ForEachPart.

// The content types of the parts in JSON, in part order.
constexpr std::array<std::string_view, PartCount> JsonContentTypes = {
    "application/vnd.kolvenmark.varnhold.boolean+json",
    "application/vnd.kolvenmark.varnhold.boolean+json",
    "application/vnd.kolvenmark.varnhold.unsigned-integer-32+json",
    "application/vnd.kolvenmark.varnhold.unsigned-integer-32+json",
    "application/vnd.kolvenmark.varnhold.string+json",
    "application/vnd.kolvenmark.varnhold.string+json",
    "application/vnd.kolvenmark.varnhold.authentication-request+json",
    "application/vnd.kolvenmark.varnhold.error+json",
    "application/vnd.kolvenmark.varnhold.service-description-list+json",
    "application/vnd.kolvenmark.varnhold.string+json"};

// Our multipart of `values` with the parts in JSON, whose document the JSON peers must reproduce.
Messages::MultipartMessage MakeJsonMultipart(const Values& values) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    Messages::MultipartMessageBuilder builder(*codec);
    MakeBundle(values).AppendTo(builder);
    return builder.Build();
}

// Checks a JSON peer's first round trip (it may throw, as nlohmann/json does on text that is not UTF-8)
// against our document and the input, then times its round trips. `written` answers the peer's document
// after a round trip.
template <class RoundTrip, class Written>
void RoundTripJsonPeer(benchmark::State& state, const char* peer, const RoundTrip& roundTrip,
                       const Written& written, const Values& source, const Values& decoded) {
    const auto makeOurs = [&source] { return MakeJsonMultipart(source); };
    const std::optional<bool> succeeded = BenchSupport::TryRoundTrip(state, peer, roundTrip);
    if (succeeded.has_value() &&
        BenchSupport::CheckJsonPeer(state, peer, makeOurs, written(), *succeeded, decoded == source)) {
        BenchSupport::TimeRoundTrips(state, peer, roundTrip, &decoded);
    }
}

// Reads the next part, which must have the content type of position `index`, into `out`. The reader answers
// each part's document, once its content type was found to be the expected one, as an Object or an Array
// of its library, or null.
template <class Reader, class Value>
bool ReadPart(Reader& reader, std::size_t index, Value& out) {
    if constexpr (std::is_same_v<Value, Descriptions>) {
        const typename Reader::Array* array = reader.NextArray(JsonContentTypes[index]);
        return array != nullptr && BenchSupport::ReadDescriptions(*array, out);
    } else {
        const typename Reader::Object* object = reader.NextObject(JsonContentTypes[index]);
        return object != nullptr && BenchSupport::ReadDocument(*object, out);
    }
}

template <class Reader>
bool ReadValues(Reader& reader, Values& out) {
    return ForEachPart(out,
                       [&reader](std::size_t index, auto& value) { return ReadPart(reader, index, value); });
}

// ---------------------------------------------------------------------------------------------------------
// The simdjson+rapidjson peer: RapidJSON's Writer writes, simdjson's DOM parser reads.

// Writes the multipart document of the values; each part's document goes through a writer of its own and
// is Base64-encoded into the multipart.
class RapidjsonMultipartWriter final {
public:
    RapidjsonMultipartWriter() : part_(partBuffer_) {}

    // Answers whether every document came out complete.
    bool Write(JsonWriter& multipart, const Values& values) {
        complete_ = true;
        multipart.StartObject();
        WriteKey(multipart, "parts");
        multipart.StartArray();
        ForEachPart(values, [&](std::size_t index, const auto& value) {
            Append(multipart, index, value);
            return true;
        });
        multipart.EndArray();
        multipart.EndObject();
        return complete_ && multipart.IsComplete();
    }

private:
    template <class Value>
    void Append(JsonWriter& multipart, std::size_t index, const Value& value) {
        BenchSupport::ResetWriter(part_, partBuffer_);
        BenchSupport::WriteDocument(part_, value, ticketText_);
        complete_ = complete_ && part_.IsComplete();
        Base64::Encode(reinterpret_cast<const unsigned char*>(partBuffer_.GetString()), partBuffer_.GetSize(),
                       partText_);
        multipart.StartObject();
        WriteKey(multipart, "content-type");
        WriteString(multipart, JsonContentTypes[index]);
        WriteKey(multipart, "content");
        WriteString(multipart, partText_);
        multipart.EndObject();
    }

    rapidjson::StringBuffer partBuffer_;
    JsonWriter part_;
    std::string partText_;
    std::string ticketText_;
    bool complete_ = true;
};

// Walks the parts of a multipart document: one parser holds the multipart, another the current part.
class SimdjsonPartReader final {
public:
    using Object = simdjson::dom::object;
    using Array = simdjson::dom::array;

    // The document must be followed by simdjson::SIMDJSON_PADDING readable bytes, so that it is parsed in
    // place. Refuses a document without exactly PartCount parts before any part is read, as ours does.
    bool Start(const char* document, std::size_t size) {
        simdjson::dom::object multipart;
        simdjson::dom::array parts;
        if (multipartParser_.parse(document, size, false).get_object().get(multipart) ||
            multipart["parts"].get_array().get(parts) || parts.size() != PartCount) {
            return false;
        }
        next_ = parts.begin();
        end_ = parts.end();
        return true;
    }
    // Each answers the part's document, which lives until the next part is read, or null.
    const Object* NextObject(std::string_view contentType) {
        simdjson::dom::element document;
        return Next(contentType, document) && !document.get_object().get(object_) ? &object_ : nullptr;
    }
    const Array* NextArray(std::string_view contentType) {
        simdjson::dom::element document;
        return Next(contentType, document) && !document.get_array().get(array_) ? &array_ : nullptr;
    }

private:
    bool Next(std::string_view contentType, simdjson::dom::element& document) {
        if (next_ == end_) {
            return false;
        }
        const simdjson::dom::element element = *next_;
        ++next_;
        simdjson::dom::object part;
        std::string_view type;
        std::string_view text;
        if (element.get_object().get(part) || !ReadMember(part, "content-type", type) ||
            type != contentType || !ReadMember(part, "content", text) ||
            Base64::Decode(text, content_) != Base64::DecodeStatus::Ok) {
            return false;
        }
        // The decoded bytes have no padding after them, so the parser copies them into its own buffer.
        return !partParser_.parse(content_.GetData(), content_.GetSize(), true).get(document);
    }

    simdjson::dom::parser multipartParser_;
    simdjson::dom::parser partParser_;
    simdjson::dom::array::iterator next_;
    simdjson::dom::array::iterator end_;
    Content content_;
    Object object_;
    Array array_;
};

void MultipartSimdjsonRapidjson(benchmark::State& state) {
    const Values source = MakeValues();
    Values decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    RapidjsonMultipartWriter multipartWriter;
    SimdjsonPartReader reader;
    const auto roundTrip = [&] {
        BenchSupport::ResetWriter(writer, buffer);
        if (!multipartWriter.Write(writer, source)) {
            return false;
        }
        BenchSupport::PadForSimdjson(buffer);
        return reader.Start(buffer.GetString(), buffer.GetSize()) && ReadValues(reader, decoded);
    };
    RoundTripJsonPeer(
        state, "simdjson+rapidjson", roundTrip, [&] { return BenchSupport::Written(buffer); }, source,
        decoded);
}

// ---------------------------------------------------------------------------------------------------------
// The nlohmann peer, with nlohmann/json's DOM as ordered_json, which keeps members in the order they were
// added as our documents need.

// Writes the multipart document of the values; each part's document is dumped and Base64-encoded into the
// multipart. The texts keep their memory from one document to the next.
class NlohmannMultipartWriter final {
public:
    void Write(const Values& values, std::string& out) {
        NlohmannJson parts = NlohmannJson::array();
        ForEachPart(values, [&](std::size_t index, const auto& value) {
            BenchSupport::Dump(BenchSupport::ToNlohmann(value, ticketText_), partBytes_);
            Base64::Encode(reinterpret_cast<const unsigned char*>(partBytes_.data()), partBytes_.size(),
                           partText_);
            parts.push_back(NlohmannJson{{"content-type", JsonContentTypes[index]}, {"content", partText_}});
            return true;
        });
        NlohmannJson multipart = NlohmannJson::object();
        multipart["parts"] = std::move(parts);
        BenchSupport::Dump(multipart, out);
    }

private:
    std::string partBytes_;
    std::string partText_;
    std::string ticketText_;
};

class NlohmannPartReader final {
public:
    using Object = NlohmannJson;
    using Array = NlohmannJson;

    // Refuses a document without exactly PartCount parts before any part is read, as ours does.
    bool Start(std::string_view document) {
        if (!BenchSupport::ParseNlohmann(document, multipart_) || !multipart_.is_object()) {
            return false;
        }
        const NlohmannJson* parts = BenchSupport::FindMember(multipart_, "parts");
        if (parts == nullptr || !parts->is_array() || parts->size() != PartCount) {
            return false;
        }
        next_ = parts->cbegin();
        end_ = parts->cend();
        return true;
    }
    // Each answers the part's document, which lives until the next part is read, or null.
    const Object* NextObject(std::string_view contentType) {
        return Next(contentType) && part_.is_object() ? &part_ : nullptr;
    }
    const Array* NextArray(std::string_view contentType) {
        return Next(contentType) && part_.is_array() ? &part_ : nullptr;
    }

private:
    bool Next(std::string_view contentType) {
        if (next_ == end_ || !next_->is_object()) {
            return false;
        }
        const NlohmannJson& part = *next_;
        ++next_;
        std::string_view type;
        std::string_view text;
        if (!ReadMember(part, "content-type", type) || type != contentType ||
            !ReadMember(part, "content", text) ||
            Base64::Decode(text, content_) != Base64::DecodeStatus::Ok) {
            return false;
        }
        return BenchSupport::ParseNlohmann(
            std::string_view(reinterpret_cast<const char*>(content_.GetData()), content_.GetSize()), part_);
    }

    NlohmannJson multipart_;
    NlohmannJson part_;
    NlohmannJson::const_iterator next_;
    NlohmannJson::const_iterator end_;
    Content content_;
};

void MultipartNlohmann(benchmark::State& state) {
    const Values source = MakeValues();
    Values decoded;
    std::string document;
    NlohmannMultipartWriter multipartWriter;
    NlohmannPartReader reader;
    const auto roundTrip = [&] {
        multipartWriter.Write(source, document);
        return reader.Start(document) && ReadValues(reader, decoded);
    };
    RoundTripJsonPeer(
        state, "nlohmann", roundTrip, [&] { return std::string_view(document); }, source, decoded);
}

// ---------------------------------------------------------------------------------------------------------

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("BM_Multipart10/binary/ours", [](benchmark::State& state) {
        MultipartOurs(state, Messages::BinaryMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark("BM_Multipart10/binary/one-by-one", [](benchmark::State& state) {
        MultipartOneByOne(state, Messages::BinaryMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark("BM_Multipart10/binary/protobuf", MultipartProtobuf);
    benchmark::RegisterBenchmark("BM_Multipart10/json/ours", [](benchmark::State& state) {
        MultipartOurs(state, Messages::JsonMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark("BM_Multipart10/json/one-by-one", [](benchmark::State& state) {
        MultipartOneByOne(state, Messages::JsonMessageFormat::GetInstance());
    });
    benchmark::RegisterBenchmark("BM_Multipart10/json/simdjson+rapidjson", MultipartSimdjsonRapidjson);
    benchmark::RegisterBenchmark("BM_Multipart10/json/nlohmann", MultipartNlohmann);
    return true;
}();

}  // namespace
