/*
 * Builds the test-vector document. Generate first checks that every page example names a content
 * type of the catalogue, then calls WritePair for each catalogue entry in order. WritePair gathers
 * valid payloads (the checked page example, then the encoding of an empty message) and derives
 * refused ones from the longest valid payload. Every payload is decoded again while it is written,
 * so each JSON form or exception in the document is what the library produces. One SAJWriter
 * writes into a memory channel, and its start and end calls must stay balanced.
 */
#include "Vectors.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Pairs.h"
#include "PayloadText.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace VarnholdMsg {
namespace {

constexpr const char* Source = "tools/varnhold-msg/Vectors";

// Takes the caller's __LINE__, so the exception points at the check that failed rather than at
// this helper.
[[noreturn]] void ThrowInvalidPage(const std::string& what, unsigned int line) {
    throw QX::IllegalArgumentException(QX::UniString::Printf("Invalid examples page: %s.", what.c_str()),
                                       Source, line);
}

// A payload that decodes whole, with the label written as its "source".
struct Valid {
    std::string source;
    std::string payload;
};

// A candidate refusal; WritePair writes it only if the decoder really fails on it.
struct Refused {
    std::string name;
    std::string payload;
};

// The library's decoder of `entry`'s pair, on all of `payload`: the message, or the exception that the
// decoder raised (a copy). Bytes left over after the message are not the decoder's concern; `consumed`
// tells whether there were none.
struct Outcome {
    std::unique_ptr<Messages::Message> message;
    std::unique_ptr<QXException> failure;
    bool consumed = false;
};

Outcome DecodeWithLibrary(const Catalogue::Entry& entry, std::string_view payload) {
    Outcome outcome;
    std::unique_ptr<Messages::Message> message = entry.Create();
    try {
        QX::MemoryIBinaryChannel input(payload);
        // Only QXException is caught; anything else the codec throws leaves this function.
        Messages::MessageCodecFactory::CreateCodec(*entry.format)->Decode(input, *message);
        // The position is compared with the size, so a payload with trailing bytes still decodes
        // but is marked not consumed.
        outcome.consumed = input.GetPosition() == payload.size();
        // message is set only on success; after a failure it stays null and failure holds the
        // clone, which outlives the catch block.
        outcome.message = std::move(message);
    } catch (const QXException& failure) {
        outcome.failure.reset(failure.Clone());
    }
    return outcome;
}

std::string EncodeWithLibrary(const Catalogue::Entry& entry, const Messages::Message& message) {
    QX::MemoryOBinaryChannel payload;
    Messages::MessageCodecFactory::CreateCodec(*entry.format)->Encode(payload, message);
    return payload.ToString();
}

// The JSON form that `varnhold-msg decode` prints for `message`, as a tree; null for raw bytes.
QX::Ref<JSON::Value, QX::Counter> JsonFormOf(const Catalogue::Entry& entry,
                                             const Messages::Message& message) {
    // A form that is not JSON is raw bytes, written as null in the document.
    if (!entry.jsonFormIsJson) {
        return {};
    }
    QX::MemoryOBinaryChannel form;
    entry.writeJsonForm(message, form);
    // The form is parsed back into a tree so it can be embedded as JSON and compared by structure.
    return JSON::JDOMParser().Parse(form.GetBytes());
}

std::string Compact(const QX::Ref<JSON::Value, QX::Counter>& tree) {
    QX::MemoryOBinaryChannel text;
    // Unindented output, so two trees compare by content and not by the spacing of the page's
    // block.
    JSON::SAJWriter writer(text, false, 0);
    writer.Write(tree);
    return text.ToString();
}

// The page's example of `entry`, checked: it decodes whole, and a binary example's JSON form on the page
// is the decoder's.
std::optional<std::string> PageExample(const Catalogue::Entry& entry, const Vectors::Examples& examples) {
    // The page keys its blocks by short content type, so the short form is the lookup key.
    const std::string type(entry.GetShortForm());
    std::string payload;
    // A binary pair takes its payload from the hex block; a JSON pair's json block is the payload
    // itself.
    if (Pairs::IsBinary(entry)) {
        const auto hex = examples.hex.find(type);
        if (hex == examples.hex.end()) {
            return std::nullopt;
        }
        try {
            payload = PayloadText::FromHex(hex->second);
        } catch (const QXException& failure) {
            // The hex parser's exception is kept as the cause.
            throw QX::IllegalArgumentException(
                QX::UniString::Printf("Invalid examples page: the hex example of %s is not hex.",
                                      type.c_str()),
                Source, __LINE__, failure);
        }
    } else {
        const auto json = examples.json.find(type);
        if (json == examples.json.end()) {
            return std::nullopt;
        }
        payload = json->second;
    }
    const Outcome outcome = DecodeWithLibrary(entry, payload);
    if (outcome.failure) {
        throw QX::IllegalArgumentException(
            QX::UniString::Printf("Invalid examples page: the example of %s does not decode.", type.c_str()),
            Source, __LINE__, *outcome.failure);
    }
    if (!outcome.consumed) {
        ThrowInvalidPage("the example of " + type + " goes on after its message", __LINE__);
    }
    // For a JSON pair the json block is the payload, so the form check below applies to binary
    // pairs only. A binary example without a json block passes unchecked.
    const auto form = examples.json.find(type);
    if (Pairs::IsBinary(entry) && form != examples.json.end() &&
        Compact(JSON::JDOMParser().Parse(form->second)) != Compact(JsonFormOf(entry, *outcome.message))) {
        ThrowInvalidPage("the JSON form of the example of " + type + " is not the decoder's", __LINE__);
    }
    return payload;
}

// The first 4 bytes of `payload` that, set to 0xFFFFFFFF, make the decoder refuse it: a count or a size
// that announces more than the payload holds. Fields start at multiples of 4 more often than not, so those
// offsets are tried first.
std::optional<std::string> HostileCount(const Catalogue::Entry& entry, const std::string& payload) {
    // Start 0 tries offsets 0, 4, 8 and so on, start 1 tries 1, 5, 9 and so on, so every offset is
    // tried once, aligned ones first. A 6-byte payload is tried at 0, 1 and 2; one shorter than 4
    // bytes has no candidate.
    for (std::size_t start = 0; start < 4; ++start) {
        for (std::size_t offset = start; offset + 4 <= payload.size(); offset += 4) {
            std::string hostile = payload;
            hostile.replace(offset, 4, "\xFF\xFF\xFF\xFF");
            // Offsets that already hold four 0xFF bytes leave the payload unchanged, and that
            // payload is known to decode, so they are skipped.
            if (hostile != payload && DecodeWithLibrary(entry, hostile).failure) {
                return hostile;
            }
        }
    }
    return std::nullopt;
}

void WriteException(JSON::SAJWriter& writer, const QXException& failure) {
    writer.WriteStartObject();
    writer.WriteMember("class", QX::UniString(failure.GetName()));
    // The writer has no signed integers; a parsed number is written exactly as it was read.
    writer.WriteMember("code", JSON::JDOMParser().Parse(std::to_string(failure.GetErrorCode())));
    writer.WriteMember("message", failure.GetMessage());
    writer.WriteEndObject();
}

void WritePair(JSON::SAJWriter& writer, const Catalogue::Entry& entry, const Vectors::Examples* examples) {
    std::vector<Valid> valid;
    std::vector<Refused> refused;
    // The page example goes in first, ahead of the empty message.
    if (examples != nullptr) {
        if (std::optional<std::string> payload = PageExample(entry, *examples)) {
            valid.push_back({"wire-format page", std::move(*payload)});
        }
    }
    // An empty message is the smallest of its class: empty texts and lists, zero numbers. Its encoder may
    // write what its decoder refuses (an empty name where one is required): that is a vector too.
    std::optional<std::string> empty;
    try {
        empty = EncodeWithLibrary(entry, *entry.Create());
    } catch (const QXException&) {
        // A class whose empty message cannot be written has no such vector.
    }
    // An empty encoding that its decoder refuses becomes a refusal and never a valid payload, so
    // it is never the base for truncation. An accepted one is added unless it equals the page
    // example, which keeps duplicates out.
    if (empty && DecodeWithLibrary(entry, *empty).failure) {
        refused.push_back({"empty message", *empty});
    } else if (empty && std::none_of(valid.begin(), valid.end(),
                                     [&](const Valid& v) { return v.payload == *empty; })) {
        valid.push_back({"empty message", *empty});
    }

    // max_element returns the first of several equal sizes, so the page example wins a tie with
    // the empty message.
    const auto longest = std::max_element(valid.begin(), valid.end(), [](const Valid& a, const Valid& b) {
        return a.payload.size() < b.payload.size();
    });
    if (longest != valid.end()) {
        if (Pairs::IsBinary(entry)) {
            // An empty payload has no last byte to cut.
            if (!longest->payload.empty()) {
                refused.push_back({"truncated", longest->payload.substr(0, longest->payload.size() - 1)});
            }
            if (std::optional<std::string> hostile = HostileCount(entry, longest->payload)) {
                refused.push_back({"hostile count", std::move(*hostile)});
            }
        } else {
            // The longest valid payload decides the kind: a class whose form is an object is
            // offered "[]", any other "{}".
            const bool object =
                JSON::JDOMParser().Parse(longest->payload)->GetType() == JSON::Value::ObjectType;
            refused.push_back({"wrong kind of document", object ? "[]" : "{}"});
        }
    }

    writer.WriteStartObject();
    writer.WriteMember("content-type", entry.contentType);
    writer.WriteMember("class", QX::UniString(entry.className));
    writer.WriteMember("format", QX::UniString(std::string(Pairs::FormatName(entry))));
    writer.WriteStartArrayMember("valid");
    for (const Valid& example : valid) {
        // Decoding again always yields a message here: every entry of valid either passed
        // PageExample or was accepted by the decoder above.
        const Outcome outcome = DecodeWithLibrary(entry, example.payload);
        writer.WriteStartObject();
        writer.WriteMember("source", QX::UniString(example.source));
        writer.WriteMember("payload", QX::UniString(PayloadText::ToHex(example.payload)));
        writer.WriteMemberName("json-form");
        if (const auto form = JsonFormOf(entry, *outcome.message)) {
            writer.Write(form);
        } else {
            writer.WriteNull();
        }
        writer.WriteEndObject();
    }
    writer.WriteEndArray();
    writer.WriteStartArrayMember("refused");
    for (const Refused& refusal : refused) {
        const Outcome outcome = DecodeWithLibrary(entry, refusal.payload);
        if (!outcome.failure) {
            continue;  // a hostile-looking payload that the decoder takes is no refusal
        }
        writer.WriteStartObject();
        writer.WriteMember("case", QX::UniString(refusal.name));
        writer.WriteMember("payload", QX::UniString(PayloadText::ToHex(refusal.payload)));
        writer.WriteMemberName("exception");
        WriteException(writer, *outcome.failure);
        writer.WriteStartArrayMember("causes");
        // Follows GetCause from the outermost exception inward until it returns null.
        for (const QXException* cause = outcome.failure->GetCause(); cause != nullptr;
             cause = cause->GetCause()) {
            WriteException(writer, *cause);
        }
        writer.WriteEndArray();
        writer.WriteEndObject();
    }
    writer.WriteEndArray();
    writer.WriteEndObject();
}

}  // namespace

Vectors::Examples Vectors::ReadExamples(std::string_view page) {
    Examples examples = WireFormatPage::Read(page);
    if (!examples.problems.empty()) {
        // Read collects every problem, but only the first is reported.
        ThrowInvalidPage(examples.problems.front(), __LINE__);
    }
    return examples;
}

std::string Vectors::Generate(const Examples* examples) {
    const Catalogue& catalogue = Catalogue::GetInstance();
    if (examples != nullptr) {
        // Both maps are checked before any output is written, so an unknown type fails without a
        // partial document. The keys are short forms, so the vendor prefix is added before
        // FindExact.
        for (const auto* blocks : {&examples->hex, &examples->json}) {
            for (const auto& [type, text] : *blocks) {
                if (catalogue.FindExact(std::string(Catalogue::VendorPrefix) + type) == nullptr) {
                    ThrowInvalidPage("an example of the unknown content type " + type, __LINE__);
                }
            }
        }
    }
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, true, 2);
    writer.WriteStartObject();
    writer.WriteMember(
        "description",
        QX::UniString("Test vectors of the varnhold-messages wire formats, written by 'varnhold-msg vectors' "
                      "from the library's catalogue and codecs. For every content type: payloads (hex) that "
                      "decode whole, with the JSON form that 'varnhold-msg decode' prints for them (null for "
                      "raw bytes), and payloads that the decoder refuses, with the exception it raises and "
                      "its causes."));
    writer.WriteStartArrayMember("pairs");
    for (const Catalogue::Entry& entry : catalogue.GetEntries()) {
        WritePair(writer, entry, examples);
    }
    writer.WriteEndArray();
    writer.WriteEndObject();
    // Ends the document with a line break.
    output.Write("\n", 1);
    return output.ToString();
}

}  // namespace VarnholdMsg
