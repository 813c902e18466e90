#include "varnhold-messages/Server/Communication/Messages/Extensions/ErrorMessageExtensions.h"

#include <string_view>
#include <utility>

#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/JSON/CompactObjectWriter.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"

namespace Varnhold::Server::Communication::Messages::Extensions {
namespace {
constexpr const char* JsonSource = "Server/Communication/Messages/Extensions/JsonErrorMessageExtensions";
}

void BinaryErrorMessageEncoderExtension::Encode(QX::OBinaryChannel& channel, const Message& message) const {
    const auto& error = static_cast<const ErrorMessage&>(message);
    QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
    output.Write(error.GetErrorCode());
    output.Write(error.GetErrorMessage());
}

void BinaryErrorMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
    const unsigned int code = input.ReadUInt32();
    auto& error = static_cast<ErrorMessage&>(message);
    input.Read(error.GetErrorMessage());  // in the storage the text has; unchanged when the read fails
    error.SetErrorCode(code);
}

void JsonErrorMessageEncoderExtension::Encode(QX::OBinaryChannel& channel, const Message& message) const {
    const auto& error = static_cast<const ErrorMessage&>(message);
    // The usual document without the writer's checks (the same bytes, see the compact writer).
    JSON::CompactObjectWriter compact;
    compact.Write("error-message", error.GetErrorMessage().ToStringView());
    compact.Write("error-code", error.GetErrorCode());
    if (compact.Finish(channel)) {
        return;
    }
    RethrowJsonFailure("Failed to encode error message.", JsonSource, [&] {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartObject();
        writer.WriteMember("error-message", error.GetErrorMessage());
        writer.WriteMember("error-code", error.GetErrorCode());
        writer.WriteEndObject();
    });
}

void JsonErrorMessageDecoderExtension::Decode(QX::IBinaryChannel& channel, Message& message) const {
    std::string_view text;
    unsigned int code = 0;
    const auto keep = [&] {
        auto& error = static_cast<ErrorMessage&>(message);
        error.GetErrorMessage().AssignValidUTF8(text);  // in the storage the text has
        error.SetErrorCode(code);
    };
    // The document as the encoder writes it is read without a tree (the same result, see the reader).
    JSON::CompactObjectReader reader(channel);
    if (reader.Read("error-message", text) && reader.Read("error-code", code) && reader.Finish()) {
        keep();
        return;
    }
    RethrowJsonFailure("Failed to decode error message.", JsonSource, [&] {
        const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
        // The text is in the tree, which lives until the end of this block.
        document->GetMandatoryMember("error-message", text);
        document->GetMandatoryMember("error-code", code);
        keep();
    });
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
