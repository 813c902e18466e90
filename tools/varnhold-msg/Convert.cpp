/*
 * Converts a payload between two content types of one message class. Check refuses unsuitable
 * pairs before any input is read. Run decodes with the source entry's codec, optionally rewrites
 * the parts of a multipart, encodes with the target entry's codec, then turns the bytes into the
 * chosen text encoding. ConvertParts walks the parts depth first, decoding each under its exact
 * content type and converting a nested multipart before the part that holds it is encoded. Every
 * failure becomes a MessageCodecException tagged with Source and the throwing line, with the
 * underlying failure as its cause when there is one.
 */
#include "Convert.h"

#include <memory>
#include <string>

#include "JsonFormErrors.h"
#include "Pairs.h"
#include "UsageError.h"
#include "varnhold-messages/QX/EscapedText.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"

namespace VarnholdMsg {
namespace {

// Source tag passed, together with the throwing line, to each exception raised in this file.
constexpr const char* Source = "tools/varnhold-msg/Convert";

std::string ShortForm(const Catalogue::Entry& entry) {
    return std::string(entry.GetShortForm());
}

// The class's name without the namespaces, for messages.
std::string ClassName(const Catalogue::Entry& entry) {
    const std::size_t arguments = entry.className.find('<');
    // The last "::" before any template argument list marks where the bare name starts, so
    // "A::ValueMessage<A::T>" gives "ValueMessage<A::T>", and a name without "::" is answered
    // whole.
    const std::size_t colons = entry.className.rfind("::", arguments);
    return colons == std::string::npos ? entry.className : entry.className.substr(colons + 2);
}

// Used for part failures that have no underlying exception to attach; `line` is the caller's
// __LINE__, so the exception points at the check that failed.
[[noreturn]] void ThrowPartFailure(const std::string& text, unsigned int line) {
    throw Messages::MessageCodecException(
        QX::UniString::Printf("Failed to convert multipart message: %s.", text.c_str()), Source, line);
}

// Creates a codec for the entry's format on every call and answers the bytes it wrote; any codec
// failure propagates unchanged to the caller, which adds context.
std::string EncodeMessage(const Catalogue::Entry& entry, const Messages::Message& message) {
    QX::MemoryOBinaryChannel payload;
    Messages::MessageCodecFactory::CreateCodec(*entry.format)->Encode(payload, message);
    return payload.ToString();
}

// Replaces every part of `multipart` by the part of its message in the format of `to`, recursively.
void ConvertParts(Messages::MultipartMessage& multipart, const Catalogue::Entry& to, const std::string& label,
                  unsigned int depth) {
    // The new parts are collected separately and installed only at the end, so a failure on any
    // part throws before SetParts and leaves `multipart` with its original parts.
    Messages::MultipartMessage::Parts converted;
    unsigned int index = 0;
    for (const auto& part : multipart.GetParts()) {
        // The label is the outer label plus the index, so the first part inside part 2 is labelled
        // "2.0".
        const std::string partLabel = label + std::to_string(index++);
        const QX::UniString& contentType = part->GetContentType();
        // A part is read under its exact content type, as a receiver reads it.
        const Catalogue::Entry* entry = Catalogue::GetInstance().FindExact(contentType.ToStringView());
        if (entry == nullptr) {
            const QX::UniString shown = QX::EscapedText(contentType);
            ThrowPartFailure("part " + partLabel + " has the unknown content type '" +
                                 std::string(shown.ToStringView()) + "'",
                             __LINE__);
        }
        // The target is the entry of the same class in `to`'s format; its content type, not the
        // one the part arrived with, labels the converted part.
        const Catalogue::Entry* target = Pairs::Find(*entry, *to.format);
        if (target == nullptr) {
            ThrowPartFailure("part " + partLabel + " (" + ShortForm(*entry) + ") has no " +
                                 std::string(Pairs::FormatName(to)) + " format",
                             __LINE__);
        }
        std::unique_ptr<Messages::Message> message;
        try {
            const auto& bytes = part->GetContent();
            message = Commands::DecodeMessage(
                *entry, std::string_view(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()));
        } catch (const QXException& failure) {
            throw Messages::MessageCodecException(
                QX::UniString::Printf("Failed to convert multipart message: part %s does not decode as %s.",
                                      partLabel.c_str(), ShortForm(*entry).c_str()),
                Source, __LINE__, failure);
        }
        // A nested multipart is converted before it is encoded, so its bytes already carry parts
        // in the target format. Run starts at depth 0, and a multipart part met when depth has
        // reached MaxExpandDepth is refused before any further recursion.
        if (Commands::IsMultipart(*entry)) {
            if (depth == Commands::MaxExpandDepth) {
                ThrowPartFailure("part " + partLabel + " nests multiparts deeper than " +
                                     std::to_string(Commands::MaxExpandDepth) + " levels",
                                 __LINE__);
            }
            ConvertParts(static_cast<Messages::MultipartMessage&>(*message), to, partLabel + ".", depth + 1);
        }
        std::string bytes;
        try {
            bytes = EncodeMessage(*target, *message);
        } catch (const QXException& failure) {
            throw Messages::MessageCodecException(
                QX::UniString::Printf("Failed to convert multipart message: part %s does not encode as %s.",
                                      partLabel.c_str(), ShortForm(*target).c_str()),
                Source, __LINE__, failure);
        }
        // The converted bytes are copied into a new part under the target's content type.
        converted.Append(QX::MakeRef<Messages::MultipartPart, QX::Counter>(
            target->contentType,
            Varnhold::Commons::DataBuffer<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<unsigned int>(bytes.size()))));
    }
    multipart.SetParts(converted);
}

}  // namespace

void Convert::Check(const Catalogue::Entry& from, const Catalogue::Entry& to, bool parts) {
    // Only the format may differ between the two entries: their class names must match exactly.
    if (from.className != to.className) {
        throw UsageError("cannot convert " + ShortForm(from) + " to " + ShortForm(to) +
                         ": they are messages of different classes (" + ClassName(from) + ", " +
                         ClassName(to) + "). convert changes the format of a message, not its class.");
    }
    // A Bytes-shape class has a single format yet passes this check, since it converts to itself.
    const bool rawBytes = from.shape == Messages::MessageShape::Bytes;
    if (Pairs::CountFormats(from) < 2 && !rawBytes) {
        throw UsageError(ShortForm(from) + " is the only format of " + ClassName(from) +
                         ": there is no other format to convert it to.");
    }
    if (parts && !Commands::IsMultipart(from)) {
        throw UsageError("--parts applies to multipart content types only.");
    }
}

std::string Convert::Run(const Catalogue::Entry& from, const Catalogue::Entry& to, std::string_view payload,
                         bool parts, Commands::Encoding encoding) {
    std::unique_ptr<Messages::Message> message;
    try {
        // Decode failures are rewrapped as "Failed to read the <from> payload...", with a position
        // or wrong-kind explanation only when `from` is a JSON format.
        message = Commands::DecodeMessage(from, payload);
    } catch (const QXException& failure) {
        JsonFormErrors::ThrowReadFailure(
            "the " + ShortForm(from) + " payload",
            Pairs::IsJson(from) ? JsonFormErrors::Explain(from, payload, failure) : std::string(), failure,
            Source);
    }
    // The cast holds only because Check refuses `parts` for a non-multipart class, so Check must
    // be called first with the same arguments.
    if (parts) {
        ConvertParts(static_cast<Messages::MultipartMessage&>(*message), to, "", 0);
    }
    std::string converted;
    try {
        converted = EncodeMessage(to, *message);
    } catch (const QXException& failure) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to write the %s payload.", ShortForm(to).c_str()), Source, __LINE__,
            failure);
    }
    // Hex and Base64 output gain a trailing line break; Raw answers the encoded bytes as they are.
    return Commands::EncodeText(converted, encoding);
}

}  // namespace VarnholdMsg
