#include "varnhold-messages/Server/Communication/Messages/Extensions/AuthenticationMessageExtensions.h"

#include <string>
#include <string_view>
#include <utility>

#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/JSON/CompactObjectWriter.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationResultMessage.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/Base64Text.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/SpareStorage.h"
#include "varnhold-messages/Varnhold/Common/Base64.h"

namespace Varnhold::Server::Communication::Messages::Extensions {
namespace {

constexpr const char* JsonRequestSource =
    "Server/Communication/Messages/Extensions/JsonAuthenticationRequestMessageExtensions";
constexpr const char* JsonResultSource =
    "Server/Communication/Messages/Extensions/JsonAuthenticationResultMessageExtensions";
constexpr const char* RequestDecodeFailure = "Failed to decode authentication request message.";

using Ticket = Varnhold::Commons::DataBuffer<unsigned char>;

// Decodes the Base64 text of a ticket into scratch storage, which holds bytes of no meaning when the text
// is refused.
void DecodeTicket(std::string_view text, Ticket& ticket) {
    const auto status = Varnhold::Common::Base64::DecodeInPlace(text, ticket);
    if (status != Varnhold::Common::Base64::DecodeStatus::Ok) {
        const QX::IllegalArgumentException cause(
            QX::UniString::Printf("Invalid ticket: %s.", Varnhold::Common::Base64::Describe(status)),
            JsonRequestSource, __LINE__);
        throw MessageCodecException(RequestDecodeFailure, JsonRequestSource, __LINE__, cause, -7003);
    }
}

}  // namespace

void BinaryAuthenticationRequestMessageEncoderExtension::Encode(QX::OBinaryChannel& channel,
                                                                const Message& message) const {
    const auto& request = static_cast<const AuthenticationRequestMessage&>(message);
    QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
    output.Write(request.GetUsername());
    const Ticket& ticket = request.GetTicket();
    output.Write(ticket.GetSize());
    output.WriteBin(reinterpret_cast<const char*>(ticket.GetData()), ticket.GetSize());
}

void BinaryAuthenticationRequestMessageDecoderExtension::Decode(QX::IBinaryChannel& channel,
                                                                Message& message) const {
    QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
    // Read into the thread's spare storage and swapped in (see SpareStorage.h).
    SpareStorage<QX::UniString> username;
    SpareStorage<Ticket> ticket;
    input.Read(username.Get());
    const unsigned int size = input.ReadUInt32();
    ticket.Get().Clear();
    if (ticket.Get().AppendFrom(channel, size) != size) {
        QX::IBinaryChannel::ThrowEndOfInput(size, ticket.Get().GetSize());
    }
    auto& request = static_cast<AuthenticationRequestMessage&>(message);
    // The user name is the one value that can be refused; once it is stored nothing below fails. The ticket
    // on the wire is stored as it is, an empty one included: keeping the target's old ticket would pair the
    // new user name with a ticket that was not sent.
    request.SwapUsername(username.Get());
    if (ticket.Get().IsEmpty()) {
        request.ClearTicket();
    } else {
        request.SwapTicket(ticket.Get());
    }
    username.Trim();
    ticket.Trim();
}

void JsonAuthenticationRequestMessageEncoderExtension::Encode(QX::OBinaryChannel& channel,
                                                              const Message& message) const {
    const auto& request = static_cast<const AuthenticationRequestMessage&>(message);
    Base64Text text;
    const std::string_view ticket = text.Encode(request.GetTicket().GetData(), request.GetTicket().GetSize());
    JSON::CompactObjectWriter compact;  // the usual document, see the compact writer
    compact.Write("username", request.GetUsername().ToStringView());
    compact.Write("ticket", ticket);
    if (compact.Finish(channel)) {
        return;
    }
    RethrowJsonFailure("Failed to encode authentication request message.", JsonRequestSource, [&] {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartObject();
        writer.WriteMember("username", request.GetUsername());
        writer.WriteMember("ticket", text.GetText());
        writer.WriteEndObject();
    });
}

void JsonAuthenticationRequestMessageDecoderExtension::Decode(QX::IBinaryChannel& channel,
                                                              Message& message) const {
    // Read into the thread's spare storage and swapped in (see SpareStorage.h).
    SpareStorage<QX::UniString> username;
    SpareStorage<Ticket> ticket;
    std::string_view usernameText;
    std::string_view ticketText;
    const auto keep = [&] {
        username.Get().AssignValidUTF8(usernameText);
        DecodeTicket(ticketText, ticket.Get());
    };
    // The document as the encoder writes it is read without a tree (the same result, see the reader).
    JSON::CompactObjectReader reader(channel);
    if (reader.Read("username", usernameText) && reader.Read("ticket", ticketText) && reader.Finish()) {
        keep();
    } else {
        RethrowJsonFailure(RequestDecodeFailure, JsonRequestSource, [&] {
            const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
            // Both texts are in the tree, which lives until the end of this block.
            document->GetMandatoryMember("username", usernameText);
            document->GetMandatoryMember("ticket", ticketText);
            keep();
        });
    }
    // Both values are checked before either is stored, so a refused request leaves the message unchanged;
    // then both are swapped in.
    AuthenticationRequestMessage::CheckUsername(username.Get());
    AuthenticationRequestMessage::CheckTicket(ticket.Get());
    auto& request = static_cast<AuthenticationRequestMessage&>(message);
    request.SwapUsername(username.Get());
    request.SwapTicket(ticket.Get());
    username.Trim();
    ticket.Trim();
}

void BinaryAuthenticationResultMessageEncoderExtension::Encode(QX::OBinaryChannel& channel,
                                                               const Message& message) const {
    QX::OChannelX(channel, QX::GetNetworkByteOrderOProtocolX())
        .Write(static_cast<const AuthenticationResultMessage&>(message).GetUserId());
}

void BinaryAuthenticationResultMessageDecoderExtension::Decode(QX::IBinaryChannel& channel,
                                                               Message& message) const {
    SpareStorage<QX::UniString> userId;  // see SpareStorage.h
    QX::IChannelX(channel, QX::GetNetworkByteOrderIProtocolX()).Read(userId.Get());
    static_cast<AuthenticationResultMessage&>(message).SwapUserId(userId.Get());
    userId.Trim();
}

void JsonAuthenticationResultMessageEncoderExtension::Encode(QX::OBinaryChannel& channel,
                                                             const Message& message) const {
    const auto& result = static_cast<const AuthenticationResultMessage&>(message);
    JSON::CompactObjectWriter compact;  // the usual document, see the compact writer
    compact.Write("user-id", result.GetUserId().ToStringView());
    if (compact.Finish(channel)) {
        return;
    }
    RethrowJsonFailure("Failed to encode authentication result message.", JsonResultSource, [&] {
        JSON::SAJWriter writer(channel, false, 10);
        writer.WriteStartObject();
        writer.WriteMember("user-id", result.GetUserId());
        writer.WriteEndObject();
    });
}

void JsonAuthenticationResultMessageDecoderExtension::Decode(QX::IBinaryChannel& channel,
                                                             Message& message) const {
    SpareStorage<QX::UniString> userId;  // see SpareStorage.h
    if (!JSON::JDOMParser::TryReadSingleMember(channel, "user-id", userId.Get())) {
        RethrowJsonFailure("Failed to decode authentication result message.", JsonResultSource, [&] {
            const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
            document->GetMandatoryMember("user-id", userId.Get());
        });
    }
    static_cast<AuthenticationResultMessage&>(message).SwapUserId(userId.Get());
    userId.Trim();
}

}  // namespace Varnhold::Server::Communication::Messages::Extensions
