// Fuzz target: the multipart builder and decoder. The first byte picks the format; the rest is decoded as a
// multipart message of that format. Each part whose content type names a class of the format is decoded
// into a message of that class with MultipartMessageDecoder; a failed part leaves its target as promised, a
// part of an unknown type is refused as a content type mismatch. The decoded messages are built into a new
// multipart message with MultipartMessageBuilder, which must survive its codec's round trip and decode,
// all parts at once, into messages that encode as the parts hold them; a wrong number of targets and an
// index past the last part are refused before anything is decoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"

namespace {

using HostileTest::Pair;
using HostileTest::WireFormat;
namespace Messages = HostileTest::Messages;

std::string Describe(const Messages::MultipartMessage& message) {
    std::string text;
    for (const auto& part : message.GetParts()) {
        text +=
            part->GetContentType().ToStdString() + "=" + std::string(part->GetContent().ToStringView()) + ";";
    }
    return text;
}

// Runs `operation`, which must raise MessageCodecException with `text`.
template <class Operation>
void RequireRefusal(Operation&& operation, const char* text, const char* property) {
    try {
        operation();
    } catch (const Messages::MessageCodecException& e) {
        Fuzz::Require(e.GetMessage() == text, property, e.GetMessage().ToStringView());
        return;
    }
    Fuzz::Violated(property, "no exception");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const WireFormat format = data[0] % 2 == 0 ? WireFormat::Binary : WireFormat::Json;
    const Messages::MessageCodec& codec = HostileTest::CodecOf(format);
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);

    Messages::MultipartMessage multipart;
    if (!Fuzz::TryDecode(codec, payload, multipart).decoded) {
        return 0;
    }
    const unsigned int count = multipart.GetParts().GetSize();
    Messages::MultipartMessageDecoder decoder(codec);
    Messages::MultipartMessageBuilder builder(codec);
    std::vector<const Pair*> built;
    for (unsigned int index = 0; index < count; ++index) {
        const std::string contentType = multipart.GetParts()[index]->GetContentType().ToStdString();
        const Pair* pair = HostileTest::FindPair(format, contentType);
        if (pair == nullptr) {
            Messages::BooleanMessage probe(true);
            RequireRefusal([&] { decoder.DecodePart(multipart, index, probe); },
                           "Failed to decode multipart message part: content type missmatch.",
                           "a part of an unknown type is not refused as a mismatch");
            Fuzz::Require(probe.GetValue(), "a refused part changed its target");
            continue;
        }
        const auto target = pair->makeTarget();
        const std::string before =
            pair->keepsTargetOnFailure ? HostileTest::Encode(codec, *target) : std::string();
        try {
            decoder.DecodePart(multipart, index, *target);
        } catch (const QXException&) {
            if (pair->keepsTargetOnFailure) {
                Fuzz::Require(HostileTest::Encode(codec, *target) == before,
                              "a failed part changed its target", pair->className);
            }
            continue;
        }
        builder.AppendMessage(*target);
        built.push_back(pair);
    }
    Messages::BooleanMessage probe(true);
    RequireRefusal([&] { decoder.DecodePart(multipart, count, probe); },
                   "Failed to decode multipart message part: the specified part not found.",
                   "an index past the last part is not refused");

    const Messages::MultipartMessage rebuilt = builder.Build();
    Fuzz::Require(rebuilt.GetParts().GetSize() == built.size(), "the builder lost a part");
    const std::string encoded = Fuzz::EncodeDecoded(codec, rebuilt);
    Messages::MultipartMessage copy;
    Fuzz::Require(Fuzz::TryDecode(codec, encoded, copy).decoded, "a built multipart message does not decode");
    Fuzz::Require(Describe(copy) == Describe(rebuilt), "a built multipart message changes in its round trip");

    std::vector<HostileTest::MessagePointer> targets;
    QX::PagedArray<Messages::Message*, 8> pointers;
    for (const Pair* pair : built) {
        targets.push_back(pair->makeTarget());
        pointers.Append(targets.back().get());
    }
    if (!built.empty()) {
        QX::PagedArray<Messages::Message*, 8> fewer(pointers);
        fewer.RemoveLast();
        RequireRefusal([&] { decoder.Decode(rebuilt, fewer); },
                       "Failed to decode multipart message: message and part count missmatch.",
                       "a wrong number of targets is not refused");
    }
    try {
        decoder.Decode(copy, pointers);
    } catch (const QXException& e) {
        Fuzz::Violated("the parts of a built multipart message do not decode", e.GetMessage().ToStringView());
    }
    for (std::size_t i = 0; i < built.size(); ++i) {
        Fuzz::Require(
            Fuzz::EncodeDecoded(codec, *targets[i]) == copy.GetParts()[i]->GetContent().ToStringView(),
            "a part decodes to a message that encodes otherwise", built[i]->className);
    }
    return 0;
}
