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
// peer is measured doing less.
#include <benchmark/benchmark.h>
#include <google/protobuf/util/message_differencer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Communication/ServiceDescription.h"
#include "QX/MemoryIBinaryChannel.h"
#include "QX/MemoryOBinaryChannel.h"
#include "Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "Server/Communication/Messages/BinaryMessageFormat.h"
#include "Server/Communication/Messages/BooleanMessage.h"
#include "Server/Communication/Messages/EntityListMessage.h"
#include "Server/Communication/Messages/ErrorMessage.h"
#include "Server/Communication/Messages/JsonMessageFormat.h"
#include "Server/Communication/Messages/MessageCodecFactory.h"
#include "Server/Communication/Messages/MultipartMessage.h"
#include "Server/Communication/Messages/MultipartMessageBuilder.h"
#include "Server/Communication/Messages/MultipartMessageDecoder.h"
#include "Server/Communication/Messages/StringMessage.h"
#include "Server/Communication/Messages/UnsignedInteger32Message.h"
#include "Varnhold/Common/Base64.h"
#include "Varnhold/Commons/DataBuffer.h"
#include "peers.pb.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

using DescriptionListMessage =
    Messages::EntityListMessage<::Communication::ServiceDescription, Messages::Message>;
using Ticket = Varnhold::Commons::DataBuffer<unsigned char>;

constexpr std::size_t PartCount = 10;

// The ten messages, in part order.
struct Bundle {
    Messages::BooleanMessage firstFlag;
    Messages::BooleanMessage secondFlag;
    Messages::UnsignedInteger32Message firstNumber;
    Messages::UnsignedInteger32Message secondNumber;
    Messages::StringMessage firstText;
    Messages::StringMessage secondText;
    Messages::AuthenticationRequestMessage authenticationRequest;
    Messages::ErrorMessage error;
    DescriptionListMessage services;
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

// 1 KiB of service names, as a long text of plain characters.
std::string MakeLongText() {
    std::string text;
    while (text.size() < 1024) {
        text += "service.directory.lookup/";
    }
    text.resize(1024);
    return text;
}

Bundle MakeBundle() {
    Bundle bundle;
    bundle.firstFlag.SetValue(true);
    bundle.secondFlag.SetValue(false);
    bundle.firstNumber.SetValue(7u);
    bundle.secondNumber.SetValue(4000000000u);
    bundle.firstText.SetValue(QX::UniString("service.directory.lookup"));
    bundle.secondText.SetValue(QX::UniString("ready"));
    Ticket ticket(32);
    for (unsigned int index = 0; index < ticket.GetSize(); ++index) {
        ticket.GetData()[index] = static_cast<unsigned char>(index * 73 + 41);
    }
    bundle.authenticationRequest.SetUsername(QX::UniString("alice@example.org"));
    bundle.authenticationRequest.SetTicket(ticket);
    bundle.error.SetErrorCode(404);
    bundle.error.SetErrorMessage(QX::UniString("Service not found: directory.lookup"));
    for (unsigned int i = 0; i < 10; ++i) {
        bundle.services.GetValue().Emplace(
            ::Communication::ServiceName(QX::UniString("service.directory.lookup-" + std::to_string(i))),
            ::Communication::ServiceVersion(i, i % 7, i % 3));
    }
    bundle.longText.SetValue(QX::UniString(MakeLongText()));
    return bundle;
}

// Checks the first round trip; answers whether the implementation may be timed.
template <class RoundTrip>
bool CheckRoundTrip(benchmark::State& state, const char* implementation, const RoundTrip& roundTrip,
                    const Bundle& source, const Bundle& targets) {
    try {
        roundTrip();
    } catch (const std::exception& failure) {
        const std::string text = std::string(implementation) + ": round trip failed: " + failure.what();
        state.SkipWithError(text.c_str());
        return false;
    }
    if (!targets.Equals(source)) {
        state.SkipWithError(
            (std::string(implementation) + ": the decoded values differ from the input").c_str());
        return false;
    }
    return true;
}

void MultipartOurs(benchmark::State& state, const Messages::MessageFormat& format) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    const Bundle source = MakeBundle();
    Bundle targets;
    Messages::MultipartMessageBuilder builder(*codec);
    Messages::MultipartMessageDecoder decoder(*codec);
    Messages::MultipartMessage decoded;
    QX::MemoryOBinaryChannel output;
    const auto roundTrip = [&] {
        for (const Messages::Message* message : source.GetMessages()) {
            builder.AppendMessage(*message);
        }
        const Messages::MultipartMessage multipart = builder.Build();
        output.Clear();
        codec->Encode(output, multipart);
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec->Decode(input, decoded);
        targets.DecodeFrom(decoder, decoded);
    };
    if (!CheckRoundTrip(state, "ours", roundTrip, source, targets)) {
        return;
    }
    for (auto _ : state) {
        roundTrip();
        benchmark::DoNotOptimize(&targets);
    }
}

void MultipartOneByOne(benchmark::State& state, const Messages::MessageFormat& format) {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(format);
    const Bundle source = MakeBundle();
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
    if (!CheckRoundTrip(state, "one-by-one", roundTrip, source, targets)) {
        return;
    }
    for (auto _ : state) {
        roundTrip();
        benchmark::DoNotOptimize(&targets);
    }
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

void FillProto(const Bundle& bundle, varnhold::bench::Multipart& multipart) {
    const auto text = [](const Messages::StringMessage& message) {
        return message.GetValue().ToStdString();
    };
    multipart.add_parts()->mutable_flag()->set_value(bundle.firstFlag.GetValue());
    multipart.add_parts()->mutable_flag()->set_value(bundle.secondFlag.GetValue());
    multipart.add_parts()->mutable_number()->set_value(bundle.firstNumber.GetValue());
    multipart.add_parts()->mutable_number()->set_value(bundle.secondNumber.GetValue());
    multipart.add_parts()->mutable_text()->set_value(text(bundle.firstText));
    multipart.add_parts()->mutable_text()->set_value(text(bundle.secondText));
    auto* request = multipart.add_parts()->mutable_authentication_request();
    request->set_username(bundle.authenticationRequest.GetUsername().ToStdString());
    request->set_ticket(std::string(bundle.authenticationRequest.GetTicket().ToStringView()));
    auto* error = multipart.add_parts()->mutable_error();
    error->set_error_code(bundle.error.GetErrorCode());
    error->set_error_message(bundle.error.GetErrorMessage().ToStdString());
    auto* services = multipart.add_parts()->mutable_service_descriptions();
    for (const ::Communication::ServiceDescription& description : bundle.services.GetValue()) {
        auto* entry = services->add_entries();
        entry->set_name(description.GetName().GetName().ToStdString());
        entry->set_major_version(description.GetVersion().GetMajorVersion());
        entry->set_minor_version(description.GetVersion().GetMinorVersion());
        entry->set_patch_version(description.GetVersion().GetPatchVersion());
    }
    multipart.add_parts()->mutable_text()->set_value(text(bundle.longText));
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
    FillProto(MakeBundle(), source);
    varnhold::bench::Multipart decoded;
    std::string bytes;
    const auto roundTrip = [&] {
        return source.SerializeToString(&bytes) && decoded.ParseFromString(bytes) && TakeApart(decoded);
    };
    if (!roundTrip() || !google::protobuf::util::MessageDifferencer::Equals(decoded, source)) {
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

// ---------------------------------------------------------------------------------------------------------
// The JSON peers. Their typed values are plain C++ values, read back part by part in the order below.

using Varnhold::Common::Base64;
using Content = Varnhold::Commons::DataBuffer<unsigned char>;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
using OrderedJson = nlohmann::ordered_json;

struct Description {
    std::string name;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned int patch = 0;

    friend bool operator==(const Description&, const Description&) = default;
};

struct Values {
    bool firstFlag = false;
    bool secondFlag = false;
    unsigned int firstNumber = 0;
    unsigned int secondNumber = 0;
    std::string firstText;
    std::string secondText;
    std::string username;
    Ticket ticket;
    unsigned int errorCode = 0;
    std::string errorMessage;
    std::vector<Description> services;
    std::string longText;

    friend bool operator==(const Values&, const Values&) = default;
};

Values MakeValues(const Bundle& bundle) {
    Values values;
    values.firstFlag = bundle.firstFlag.GetValue();
    values.secondFlag = bundle.secondFlag.GetValue();
    values.firstNumber = bundle.firstNumber.GetValue();
    values.secondNumber = bundle.secondNumber.GetValue();
    values.firstText = bundle.firstText.GetValue().ToStdString();
    values.secondText = bundle.secondText.GetValue().ToStdString();
    values.username = bundle.authenticationRequest.GetUsername().ToStdString();
    values.ticket = bundle.authenticationRequest.GetTicket();
    values.errorCode = bundle.error.GetErrorCode();
    values.errorMessage = bundle.error.GetErrorMessage().ToStdString();
    for (const ::Communication::ServiceDescription& description : bundle.services.GetValue()) {
        const ::Communication::ServiceVersion& version = description.GetVersion();
        values.services.push_back({description.GetName().GetName().ToStdString(), version.GetMajorVersion(),
                                   version.GetMinorVersion(), version.GetPatchVersion()});
    }
    values.longText = bundle.longText.GetValue().ToStdString();
    return values;
}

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

// Our JSON document for the bundle, which the JSON peers must reproduce byte for byte.
std::string OurJsonDocument() {
    const auto codec = Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    const Bundle source = MakeBundle();
    Messages::MultipartMessageBuilder builder(*codec);
    for (const Messages::Message* message : source.GetMessages()) {
        builder.AppendMessage(*message);
    }
    QX::MemoryOBinaryChannel output;
    codec->Encode(output, builder.Build());
    return output.ToString();
}

// Checks a JSON peer's first round trip; answers whether the peer may be timed. `written` answers the
// peer's document after the round trip.
template <class RoundTrip, class Written>
bool CheckJsonPeer(benchmark::State& state, const char* peer, const RoundTrip& roundTrip,
                   const Written& written, const Values& source, const Values& decoded) {
    std::string expected;
    try {
        expected = OurJsonDocument();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string("ours: encoding failed: ") + failure.what()).c_str());
        return false;
    }
    bool succeeded = false;
    try {
        succeeded = roundTrip();
    } catch (const std::exception& failure) {
        state.SkipWithError((std::string(peer) + ": round trip failed: " + failure.what()).c_str());
        return false;
    }
    const std::string_view document = written();
    if (document != expected) {
        const std::string text = std::string(peer) + ": the document differs from ours: " +
                                 std::string(document) + " instead of " + expected;
        state.SkipWithError(text.c_str());
        return false;
    }
    if (!succeeded || !(decoded == source)) {
        state.SkipWithError((std::string(peer) + ": the decoded values differ from the input").c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Reading for the simdjson+rapidjson peer: simdjson's DOM parser.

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

bool ReadDescriptions(const simdjson::dom::array& array, std::vector<Description>& out) {
    out.clear();
    for (const simdjson::dom::element entry : array) {
        simdjson::dom::object description;
        simdjson::dom::object name;
        simdjson::dom::object version;
        Description& target = out.emplace_back();
        if (entry.get_object().get(description) || description["service-name"].get_object().get(name) ||
            description["service-version"].get_object().get(version) ||
            !ReadMember(name, "service-name", target.name) ||
            !ReadMember(version, "major-version", target.major) ||
            !ReadMember(version, "minor-version", target.minor) ||
            !ReadMember(version, "patch-version", target.patch)) {
            return false;
        }
    }
    return true;
}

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
    bool NextObject(std::string_view contentType, Object& out) {
        simdjson::dom::element document;
        return Next(contentType, document) && !document.get_object().get(out);
    }
    bool NextArray(std::string_view contentType, Array& out) {
        simdjson::dom::element document;
        return Next(contentType, document) && !document.get_array().get(out);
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
        if (element.get_object().get(part) || part["content-type"].get_string().get(type) ||
            type != contentType || part["content"].get_string().get(text) ||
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
};

// ---------------------------------------------------------------------------------------------------------
// Reading for the nlohmann peer: nlohmann's DOM, as ordered_json like the writer's below.

const OrderedJson* FindMember(const OrderedJson* object, const char* name) {
    const auto member = object->find(name);
    return member == object->end() ? nullptr : &*member;
}

bool ReadMember(const OrderedJson* object, const char* name, bool& out) {
    const OrderedJson* value = FindMember(object, name);
    if (value == nullptr || !value->is_boolean()) {
        return false;
    }
    out = value->get<bool>();
    return true;
}

bool ReadMember(const OrderedJson* object, const char* name, unsigned int& out) {
    // Only integers without sign, fraction or exponent are unsigned numbers to nlohmann.
    const OrderedJson* value = FindMember(object, name);
    if (value == nullptr || !value->is_number_unsigned() || value->get<std::uint64_t>() > 0xFFFFFFFFu) {
        return false;
    }
    out = value->get<unsigned int>();
    return true;
}

// The view lives as long as the document.
bool ReadMember(const OrderedJson* object, const char* name, std::string_view& out) {
    const OrderedJson* value = FindMember(object, name);
    if (value == nullptr || !value->is_string()) {
        return false;
    }
    out = value->get_ref<const std::string&>();
    return true;
}

bool ReadMember(const OrderedJson* object, const char* name, std::string& out) {
    std::string_view text;
    if (!ReadMember(object, name, text)) {
        return false;
    }
    out.assign(text);
    return true;
}

bool ReadDescriptions(const OrderedJson* array, std::vector<Description>& out) {
    out.clear();
    for (const OrderedJson& entry : *array) {
        if (!entry.is_object()) {
            return false;
        }
        const OrderedJson* name = FindMember(&entry, "service-name");
        const OrderedJson* version = FindMember(&entry, "service-version");
        Description& target = out.emplace_back();
        if (name == nullptr || !name->is_object() || version == nullptr || !version->is_object() ||
            !ReadMember(name, "service-name", target.name) ||
            !ReadMember(version, "major-version", target.major) ||
            !ReadMember(version, "minor-version", target.minor) ||
            !ReadMember(version, "patch-version", target.patch)) {
            return false;
        }
    }
    return true;
}

class NlohmannPartReader final {
public:
    using Object = const OrderedJson*;
    using Array = const OrderedJson*;

    // Refuses a document without exactly PartCount parts before any part is read, as ours does.
    bool Start(const std::string& document) {
        multipart_ = OrderedJson::parse(document, nullptr, false);
        if (!multipart_.is_object()) {
            return false;
        }
        const OrderedJson* parts = FindMember(&multipart_, "parts");
        if (parts == nullptr || !parts->is_array() || parts->size() != PartCount) {
            return false;
        }
        next_ = parts->cbegin();
        end_ = parts->cend();
        return true;
    }
    bool NextObject(std::string_view contentType, Object& out) {
        out = &part_;
        return Next(contentType) && part_.is_object();
    }
    bool NextArray(std::string_view contentType, Array& out) {
        out = &part_;
        return Next(contentType) && part_.is_array();
    }

private:
    bool Next(std::string_view contentType) {
        if (next_ == end_ || !next_->is_object()) {
            return false;
        }
        const OrderedJson* part = &*next_;
        ++next_;
        std::string_view type;
        std::string_view text;
        if (!ReadMember(part, "content-type", type) || type != contentType ||
            !ReadMember(part, "content", text) ||
            Base64::Decode(text, content_) != Base64::DecodeStatus::Ok) {
            return false;
        }
        const unsigned char* bytes = content_.GetData();
        part_ = OrderedJson::parse(bytes, bytes + content_.GetSize(), nullptr, false);
        return !part_.is_discarded();
    }

    OrderedJson multipart_;
    OrderedJson part_;
    OrderedJson::const_iterator next_;
    OrderedJson::const_iterator end_;
    Content content_;
};

// Reads the parts in order through a reader that answers each part's document, once its content type was
// found to be the expected one, as an Object or an Array of its library. The ticket's text stays valid until
// the reader moves to the next part.
template <class Reader>
bool ReadValues(Reader& reader, Values& out) {
    typename Reader::Object object;
    typename Reader::Array array;
    std::string_view ticketText;
    return reader.NextObject(JsonContentTypes[0], object) && ReadMember(object, "value", out.firstFlag) &&
           reader.NextObject(JsonContentTypes[1], object) && ReadMember(object, "value", out.secondFlag) &&
           reader.NextObject(JsonContentTypes[2], object) && ReadMember(object, "value", out.firstNumber) &&
           reader.NextObject(JsonContentTypes[3], object) && ReadMember(object, "value", out.secondNumber) &&
           reader.NextObject(JsonContentTypes[4], object) && ReadMember(object, "value", out.firstText) &&
           reader.NextObject(JsonContentTypes[5], object) && ReadMember(object, "value", out.secondText) &&
           reader.NextObject(JsonContentTypes[6], object) && ReadMember(object, "username", out.username) &&
           ReadMember(object, "ticket", ticketText) &&
           Base64::Decode(ticketText, out.ticket) == Base64::DecodeStatus::Ok && !out.username.empty() &&
           !out.ticket.IsEmpty() && reader.NextObject(JsonContentTypes[7], object) &&
           ReadMember(object, "error-message", out.errorMessage) &&
           ReadMember(object, "error-code", out.errorCode) && reader.NextArray(JsonContentTypes[8], array) &&
           ReadDescriptions(array, out.services) && reader.NextObject(JsonContentTypes[9], object) &&
           ReadMember(object, "value", out.longText);
}

// ---------------------------------------------------------------------------------------------------------
// Writing, and the round trips of the peers. The simdjson+rapidjson peer writes with RapidJSON's Writer.

template <std::size_t N>
void WriteKey(JsonWriter& writer, const char (&name)[N]) {
    writer.Key(name, N - 1);
}

void WriteString(JsonWriter& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteValueDocument(JsonWriter& writer, bool value) {
    writer.StartObject();
    WriteKey(writer, "value");
    writer.Bool(value);
    writer.EndObject();
}

void WriteValueDocument(JsonWriter& writer, unsigned int value) {
    writer.StartObject();
    WriteKey(writer, "value");
    writer.Uint(value);
    writer.EndObject();
}

void WriteValueDocument(JsonWriter& writer, const std::string& value) {
    writer.StartObject();
    WriteKey(writer, "value");
    WriteString(writer, value);
    writer.EndObject();
}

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
        Append(multipart, 0, [&](JsonWriter& writer) { WriteValueDocument(writer, values.firstFlag); });
        Append(multipart, 1, [&](JsonWriter& writer) { WriteValueDocument(writer, values.secondFlag); });
        Append(multipart, 2, [&](JsonWriter& writer) { WriteValueDocument(writer, values.firstNumber); });
        Append(multipart, 3, [&](JsonWriter& writer) { WriteValueDocument(writer, values.secondNumber); });
        Append(multipart, 4, [&](JsonWriter& writer) { WriteValueDocument(writer, values.firstText); });
        Append(multipart, 5, [&](JsonWriter& writer) { WriteValueDocument(writer, values.secondText); });
        Append(multipart, 6, [&](JsonWriter& writer) {
            Base64::Encode(values.ticket.GetData(), values.ticket.GetSize(), ticketText_);
            writer.StartObject();
            WriteKey(writer, "username");
            WriteString(writer, values.username);
            WriteKey(writer, "ticket");
            WriteString(writer, ticketText_);
            writer.EndObject();
        });
        Append(multipart, 7, [&](JsonWriter& writer) {
            writer.StartObject();
            WriteKey(writer, "error-message");
            WriteString(writer, values.errorMessage);
            WriteKey(writer, "error-code");
            writer.Uint(values.errorCode);
            writer.EndObject();
        });
        Append(multipart, 8, [&](JsonWriter& writer) {
            writer.StartArray();
            for (const Description& description : values.services) {
                writer.StartObject();
                WriteKey(writer, "service-name");
                writer.StartObject();
                WriteKey(writer, "service-name");
                WriteString(writer, description.name);
                writer.EndObject();
                WriteKey(writer, "service-version");
                writer.StartObject();
                WriteKey(writer, "major-version");
                writer.Uint(description.major);
                WriteKey(writer, "minor-version");
                writer.Uint(description.minor);
                WriteKey(writer, "patch-version");
                writer.Uint(description.patch);
                writer.EndObject();
                writer.EndObject();
            }
            writer.EndArray();
        });
        Append(multipart, 9, [&](JsonWriter& writer) { WriteValueDocument(writer, values.longText); });
        multipart.EndArray();
        multipart.EndObject();
        return complete_ && multipart.IsComplete();
    }

private:
    template <class WriteDocument>
    void Append(JsonWriter& multipart, std::size_t index, const WriteDocument& writeDocument) {
        partBuffer_.Clear();
        part_.Reset(partBuffer_);
        writeDocument(part_);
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

void MultipartSimdjsonRapidjson(benchmark::State& state) {
    const Values source = MakeValues(MakeBundle());
    Values decoded;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    RapidjsonMultipartWriter multipartWriter;
    SimdjsonPartReader reader;
    const auto roundTrip = [&] {
        buffer.Clear();
        writer.Reset(buffer);
        if (!multipartWriter.Write(writer, source)) {
            return false;
        }
        // Room for the bytes simdjson reads past the end lets it parse in place instead of copying first.
        buffer.Reserve(simdjson::SIMDJSON_PADDING);
        return reader.Start(buffer.GetString(), buffer.GetSize()) && ReadValues(reader, decoded);
    };
    const auto written = [&] { return std::string_view(buffer.GetString(), buffer.GetSize()); };
    if (!CheckJsonPeer(state, "simdjson+rapidjson", roundTrip, written, source, decoded)) {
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

// The nlohmann peer builds its documents as ordered_json, which keeps members in the order they were added
// as our documents need; the plain json sorts them by name.

void AppendPart(OrderedJson& parts, std::string& text, std::size_t index, const OrderedJson& document) {
    const std::string bytes = document.dump();
    Base64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text);
    parts.push_back(OrderedJson{{"content-type", JsonContentTypes[index]}, {"content", text}});
}

std::string WriteNlohmann(const Values& values) {
    std::string ticketText;
    Base64::Encode(values.ticket.GetData(), values.ticket.GetSize(), ticketText);
    OrderedJson services = OrderedJson::array();
    for (const Description& description : values.services) {
        services.push_back(OrderedJson{{"service-name", {{"service-name", description.name}}},
                                       {"service-version",
                                        {{"major-version", description.major},
                                         {"minor-version", description.minor},
                                         {"patch-version", description.patch}}}});
    }
    OrderedJson parts = OrderedJson::array();
    std::string text;
    AppendPart(parts, text, 0, OrderedJson{{"value", values.firstFlag}});
    AppendPart(parts, text, 1, OrderedJson{{"value", values.secondFlag}});
    AppendPart(parts, text, 2, OrderedJson{{"value", values.firstNumber}});
    AppendPart(parts, text, 3, OrderedJson{{"value", values.secondNumber}});
    AppendPart(parts, text, 4, OrderedJson{{"value", values.firstText}});
    AppendPart(parts, text, 5, OrderedJson{{"value", values.secondText}});
    AppendPart(parts, text, 6, OrderedJson{{"username", values.username}, {"ticket", ticketText}});
    AppendPart(parts, text, 7,
               OrderedJson{{"error-message", values.errorMessage}, {"error-code", values.errorCode}});
    AppendPart(parts, text, 8, services);
    AppendPart(parts, text, 9, OrderedJson{{"value", values.longText}});
    OrderedJson multipart = OrderedJson::object();
    multipart["parts"] = std::move(parts);
    return multipart.dump();
}

void MultipartNlohmann(benchmark::State& state) {
    const Values source = MakeValues(MakeBundle());
    Values decoded;
    std::string document;
    NlohmannPartReader reader;
    const auto roundTrip = [&] {
        document = WriteNlohmann(source);
        return reader.Start(document) && ReadValues(reader, decoded);
    };
    const auto written = [&] { return std::string_view(document); };
    if (!CheckJsonPeer(state, "nlohmann", roundTrip, written, source, decoded)) {
        return;
    }
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("nlohmann: round trip failed");
            break;
        }
        benchmark::DoNotOptimize(&decoded);
    }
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
