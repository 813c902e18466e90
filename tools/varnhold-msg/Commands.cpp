/*
 * Carries out the tool's commands on whole payloads held in memory. Decode, DecodeMessage and
 * Expand all go through DecodeWhole, which makes a message of the entry's class, runs the format's
 * codec and refuses bytes left after the message. Decode then writes the message's JSON form.
 * Expand walks the parts of a multipart message with WriteExpanded, which looks each part up by
 * its exact content type and recurses into nested multiparts. Encode runs the other way: it reads
 * the JSON form into a new message, encodes it with the codec and renders the bytes through
 * EncodeText, whose rendering DecodeText undoes for input.
 */
#include "Commands.h"

#include <string>

#include "JsonFormErrors.h"
#include "PayloadText.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/EscapedText.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"

namespace VarnholdMsg {
namespace {

constexpr const char* Source = "tools/varnhold-msg/Commands";

// A channel reader may stop at the end of its message; one payload is one message and nothing more.
void CheckConsumed(const QX::MemoryIBinaryChannel& input, std::size_t size, const char* what) {
    // `size` must be the length the channel was made over. For example, if a 10-byte payload's
    // codec stops at position 8, the error reads "2 bytes are left over".
    const std::size_t left = size - input.GetPosition();
    if (left != 0) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to %s: %u %s left over after the message.", what,
                                  static_cast<unsigned long long>(left), left == 1 ? "byte is" : "bytes are"),
            Source, __LINE__);
    }
}

// The catalogue entry of a part's content type, found by the library's own dispatch
// (MessageCatalogue::Find, through Catalogue::FindExact). A receiver using the library compares content
// types exactly, so a part is decoded only under its exact full content type; the command line's short and
// case-insensitive forms would show a payload as readable that no receiver accepts. Throws
// MessageCodecException (-7003) naming the part when there is no such entry.
const Catalogue::Entry& FindPartEntry(const QX::UniString& contentType, const std::string& partLabel) {
    const Catalogue& catalogue = Catalogue::GetInstance();
    if (const Catalogue::Entry* entry = catalogue.FindExact(contentType.ToStringView())) {
        return *entry;
    }
    // The content type came from the payload: it is shown escaped and bounded.
    const QX::UniString shown = QX::EscapedText(contentType);
    // The lenient lookup is used only to offer a hint in the error; the part is never decoded
    // under it.
    if (const Catalogue::Entry* close = catalogue.Find(contentType.ToStringView())) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to expand multipart message: part %s has the unknown content type "
                                  "'%T' (content types are compared exactly; did you mean '%T'?).",
                                  partLabel.c_str(), shown, close->contentType),
            Source, __LINE__);
    }
    throw Messages::MessageCodecException(
        QX::UniString::Printf(
            "Failed to expand multipart message: part %s has the unknown content type '%T'.",
            partLabel.c_str(), shown),
        Source, __LINE__);
}

// Decodes all of `payload` into a new message of `entry`'s class.
std::unique_ptr<Messages::Message> DecodeWhole(const Catalogue::Entry& entry, std::string_view payload) {
    // A codec is made on each call from the entry's format.
    std::unique_ptr<Messages::Message> message = entry.Create();
    QX::MemoryIBinaryChannel input(payload);
    Messages::MessageCodecFactory::CreateCodec(*entry.format)->Decode(input, *message);
    CheckConsumed(input, payload.size(), "decode payload");
    return message;
}

void WriteExpanded(JSON::SAJWriter& writer, const Messages::MultipartMessage& multipart,
                   const std::string& label, unsigned int depth) {
    writer.WriteStartObject();
    writer.WriteStartArrayMember("parts");
    unsigned int index = 0;
    for (const auto& part : multipart.GetParts()) {
        // Top-level parts are labelled 0, 1 and so on. A nested call gets label + ".", so the
        // parts inside part 1 become "1.0", "1.1" and so on.
        const std::string partLabel = label + std::to_string(index++);
        const QX::UniString& contentType = part->GetContentType();
        // The lookup throws before any decoding, so one unknown part stops the whole expansion.
        const Catalogue::Entry& entry = FindPartEntry(contentType, partLabel);
        std::unique_ptr<Messages::Message> message;
        try {
            const auto& bytes = part->GetContent();
            message = DecodeWhole(
                entry, std::string_view(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()));
        } catch (const QXException& failure) {
            const std::string shortForm(entry.GetShortForm());
            // The caught failure is passed on as the cause, and the new message names the part and
            // the class it was decoded as.
            throw Messages::MessageCodecException(
                QX::UniString::Printf("Failed to expand multipart message: part %s does not decode as %s.",
                                      partLabel.c_str(), shortForm.c_str()),
                Source, __LINE__, failure);
        }

        // Parts that were already written stay in the writer when a later part throws. Expand
        // returns its text only when nothing threw, so partial output never leaves it.
        writer.WriteStartObject();
        writer.WriteMember("content-type", contentType);
        writer.WriteMemberName("message");
        if (Commands::IsMultipart(entry)) {
            // Expand starts at depth 0 and each nested multipart adds one. A multipart part found
            // at MaxExpandDepth throws instead of recursing, which bounds the stack for deeply
            // nested payloads.
            if (depth == Commands::MaxExpandDepth) {
                throw Messages::MessageCodecException(
                    QX::UniString::Printf(
                        "Failed to expand multipart message: part %s nests multiparts deeper "
                        "than %u levels.",
                        partLabel.c_str(), Commands::MaxExpandDepth),
                    Source, __LINE__);
            }
            WriteExpanded(writer, static_cast<const Messages::MultipartMessage&>(*message), partLabel + ".",
                          depth + 1);
        } else {
            // The form is written to memory and then parsed, so that it can be embedded as a JSON
            // value in the writer's document. Forms that are not JSON are embedded as a base64
            // string instead.
            QX::MemoryOBinaryChannel form;
            entry.writeJsonForm(*message, form);
            if (entry.jsonFormIsJson) {
                writer.Write(JSON::JDOMParser().Parse(form.GetBytes()));
            } else {
                writer.Write(QX::UniString(std::string_view(PayloadText::ToBase64(form.GetBytes()))));
            }
        }
        writer.WriteEndObject();
    }
    writer.WriteEndArray();
    writer.WriteEndObject();
}

}  // namespace

std::string Commands::Types() {
    std::string lines;
    for (const Catalogue::Entry& entry : Catalogue::GetInstance().GetEntries()) {
        lines.append(entry.contentType.ToStringView());
        lines.push_back('\t');
        lines.append(entry.className);
        lines.push_back('\n');
    }
    return lines;
}

// Forms that are not JSON are returned exactly as written, with no newline added. Compact JSON
// gets a trailing newline. Pretty output parses the form again and rewrites it with an indent of
// 2.
std::string Commands::Decode(const Catalogue::Entry& entry, std::string_view payload, bool pretty) {
    const std::unique_ptr<Messages::Message> message = DecodeWhole(entry, payload);

    QX::MemoryOBinaryChannel form;
    entry.writeJsonForm(*message, form);
    if (!entry.jsonFormIsJson) {
        return form.ToString();
    }
    if (!pretty) {
        form.Write("\n", 1);
        return form.ToString();
    }
    QX::MemoryOBinaryChannel indented;
    JSON::SAJWriter writer(indented, true, 2);
    writer.Write(JSON::JDOMParser().Parse(form.GetBytes()));
    indented.Write("\n", 1);
    return indented.ToString();
}

std::unique_ptr<Messages::Message> Commands::DecodeMessage(const Catalogue::Entry& entry,
                                                           std::string_view payload) {
    return DecodeWhole(entry, payload);
}

bool Commands::IsMultipart(const Catalogue::Entry& entry) {
    return entry.shape == Messages::MessageShape::Multipart;
}

std::string Commands::Expand(const Catalogue::Entry& entry, std::string_view payload, bool pretty) {
    // The payload is decoded before the shape is checked, so a payload that does not decode
    // reports that failure even for a content type that is not multipart.
    const std::unique_ptr<Messages::Message> message = DecodeWhole(entry, payload);
    if (!IsMultipart(entry)) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to expand message: %s is not a multipart content type.",
                                  std::string(entry.GetShortForm()).c_str()),
            Source, __LINE__);
    }
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, pretty, 2);
    WriteExpanded(writer, static_cast<const Messages::MultipartMessage&>(*message), "", 0);
    output.Write("\n", 1);
    return output.ToString();
}

std::string Commands::Encode(const Catalogue::Entry& entry, std::string_view form, Encoding encoding) {
    const std::unique_ptr<Messages::Message> message = entry.Create();
    // Failures in reading the form, including text left over after it, are rethrown by
    // JsonFormErrors with an explanation drawn from the form's text. Failures of the codec's
    // Encode below pass through unchanged.
    try {
        QX::MemoryIBinaryChannel input(form);
        entry.readJsonForm(input, *message);
        CheckConsumed(input, form.size(), "read JSON form");
    } catch (const QXException& failure) {
        JsonFormErrors::ThrowReadFailure("the JSON form of " + std::string(entry.GetShortForm()),
                                         JsonFormErrors::Explain(entry, form, failure), failure, Source);
    }

    QX::MemoryOBinaryChannel payload;
    Messages::MessageCodecFactory::CreateCodec(*entry.format)->Encode(payload, *message);
    return EncodeText(payload.GetBytes(), encoding);
}

// Hex and base64 output end with a newline. Raw bytes come back exactly, because the Raw case
// breaks out of the switch to the plain copy after it.
std::string Commands::EncodeText(std::string_view payload, Encoding encoding) {
    switch (encoding) {
        case Encoding::Hex:
            return PayloadText::ToHex(payload) + "\n";
        case Encoding::Base64:
            return PayloadText::ToBase64(payload) + "\n";
        case Encoding::Raw:
            break;
    }
    return std::string(payload);
}

// The inverse of EncodeText for input. Raw input is copied unchanged, and text that is not valid
// hex or base64 is handled by the PayloadText functions.
std::string Commands::DecodeText(std::string_view input, Encoding encoding) {
    switch (encoding) {
        case Encoding::Hex:
            return PayloadText::FromHex(input);
        case Encoding::Base64:
            return PayloadText::FromBase64(input);
        case Encoding::Raw:
            break;
    }
    return std::string(input);
}

}  // namespace VarnholdMsg
