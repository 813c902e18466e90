// Ten mixed messages carried together: built into a multipart message (each message encoded into a part),
// the multipart encoded and decoded, and its parts decoded into ten typed targets after their content types
// were checked. Names follow BM_Multipart10/<format>/<implementation>:
//   ours        the multipart path, with the parts in the same format as the multipart;
//   one-by-one  the same ten messages encoded and decoded one after the other with the same codec, which is
//               the least the receiver pays without the envelope (it would still need the content types);
//   protobuf    (binary only) a repeated oneof: each part says what it holds, as a content type does, and
//               the receiver checks that every part holds what it expects before using it. A message with
//               ten fixed fields would let protobuf skip that check, which our receiver cannot skip, and
//               would tie the message to one set of parts, which a multipart is not.
//
// Before timing, each implementation makes one round trip whose decoded values must equal the input; a
// mismatch reports an error instead of a figure.
#include <benchmark/benchmark.h>
#include <google/protobuf/util/message_differencer.h>

#include <array>
#include <exception>
#include <string>
#include <string_view>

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
    return true;
}();

}  // namespace
