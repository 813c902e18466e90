#include "Commands.h"

#include "JSON/JDOMParser.h"
#include "JSON/SAJWriter.h"
#include "PayloadText.h"
#include "QX/MemoryIBinaryChannel.h"
#include "QX/MemoryOBinaryChannel.h"
#include "Server/Communication/Messages/MessageCodecException.h"
#include "Server/Communication/Messages/MessageCodecFactory.h"

namespace VarnholdMsg {
namespace {

constexpr const char* kSource = "tools/varnhold-msg/Commands";

// A channel reader may stop at the end of its message; one payload is one message and nothing more.
void CheckConsumed(const QX::MemoryIBinaryChannel& input, std::size_t size, const char* what) {
    const std::size_t left = size - input.GetPosition();
    if (left != 0) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to %s: %u %s left over after the message.", what,
                                  static_cast<unsigned long long>(left), left == 1 ? "byte is" : "bytes are"),
            kSource, __LINE__);
    }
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

std::string Commands::Decode(const Catalogue::Entry& entry, std::string_view payload, bool pretty) {
    const std::unique_ptr<Messages::Message> message = entry.Create();
    QX::MemoryIBinaryChannel input(payload);
    Messages::MessageCodecFactory::CreateCodec(*entry.format)->Decode(input, *message);
    CheckConsumed(input, payload.size(), "decode payload");

    QX::MemoryOBinaryChannel form;
    entry.writeJsonForm(*message, form);
    if (!pretty || !entry.jsonFormIsJson) {
        return form.ToString();
    }
    QX::MemoryOBinaryChannel indented;
    JSON::SAJWriter writer(indented, true, 2);
    writer.Write(JSON::JDOMParser().Parse(form.GetBytes()));
    indented.Write("\n", 1);
    return indented.ToString();
}

std::string Commands::Encode(const Catalogue::Entry& entry, std::string_view form, Encoding encoding) {
    const std::unique_ptr<Messages::Message> message = entry.Create();
    QX::MemoryIBinaryChannel input(form);
    entry.readJsonForm(input, *message);
    CheckConsumed(input, form.size(), "read JSON form");

    QX::MemoryOBinaryChannel payload;
    Messages::MessageCodecFactory::CreateCodec(*entry.format)->Encode(payload, *message);
    switch (encoding) {
        case Encoding::Hex:
            return PayloadText::ToHex(payload.GetBytes()) + "\n";
        case Encoding::Base64:
            return PayloadText::ToBase64(payload.GetBytes()) + "\n";
        case Encoding::Raw:
            break;
    }
    return payload.ToString();
}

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
