// varnhold-message-example: what a sender and a receiver do with one message.
//
// The sender encodes an AuthenticationRequestMessage (a user name and an opaque ticket) in the binary and
// in the JSON format and "sends" each payload with its content type; here sending is printing, the binary
// payload as hex and the JSON payload as its text. The receiver knows which class it decodes into (the
// library keeps no map from content types to classes): it refuses a payload whose content type is not
// that class's in the codec's format, decodes the others and prints the fields. Last, a binary payload
// cut short shows how a decoder refuses malformed input: with an exception derived from QXException.
// The program exits with 1 when something does not go as shown, so it doubles as a check.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Varnhold/Commons/DataBuffer.h"

using namespace Varnhold::Server::Communication::Messages;

namespace {

// What travels: the content type beside the payload, as a transport would carry them.
struct Delivery {
    QX::UniString contentType;
    std::string payload;
};

std::string Hex(std::string_view bytes) {
    std::string hex;
    char digits[4];
    for (const char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        hex += (hex.empty() ? "" : " ") + std::string(digits);
    }
    return hex;
}

Delivery Send(const MessageCodec& codec, const Message& message, bool binary) {
    QX::MemoryOBinaryChannel output;
    codec.Encode(output, message);
    Delivery delivery{codec.GetContentType(message), output.ToString()};
    std::printf("sent     %s\n         %s\n", delivery.contentType.GetUTF8(),
                (binary ? Hex(delivery.payload) : delivery.payload).c_str());
    return delivery;
}

// Decodes the delivery into `request` when its content type is the one of AuthenticationRequestMessage
// in the codec's format; answers false, and leaves `request` alone, for any other content type.
bool Receive(const MessageCodec& codec, const Delivery& delivery, AuthenticationRequestMessage& request) {
    const QX::UniString expected = codec.GetContentType(AuthenticationRequestMessage());
    if (delivery.contentType != expected) {
        std::printf("refused  %s\n         expected %s\n", delivery.contentType.GetUTF8(),
                    expected.GetUTF8());
        return false;
    }
    QX::MemoryIBinaryChannel input(delivery.payload);
    codec.Decode(input, request);
    std::printf("received user name \"%s\", ticket %s\n", request.GetUsername().GetUTF8(),
                Hex(request.GetTicket().ToStringView()).c_str());
    return true;
}

}  // namespace

int main() {
    try {
        const unsigned char ticketBytes[] = {0x00, 0xFF, 0x10};
        const AuthenticationRequestMessage request(
            QX::UniString("alice"),
            Varnhold::Commons::DataBuffer<unsigned char>(ticketBytes, sizeof ticketBytes));
        const auto binary = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
        const auto json = MessageCodecFactory::CreateCodec(JsonMessageFormat::GetInstance());
        bool asShown = true;

        std::printf("Binary format:\n");
        const Delivery binaryDelivery = Send(*binary, request, true);
        AuthenticationRequestMessage received;
        asShown = Receive(*binary, binaryDelivery, received) && received == request && asShown;

        std::printf("\nJSON format:\n");
        const Delivery jsonDelivery = Send(*json, request, false);
        AuthenticationRequestMessage receivedJson;
        asShown = Receive(*json, jsonDelivery, receivedJson) && receivedJson == request && asShown;

        std::printf("\nA JSON payload at a receiver that expects the binary format:\n");
        AuthenticationRequestMessage untouched;
        asShown = !Receive(*binary, jsonDelivery, untouched) && asShown;

        std::printf("\nThe binary payload cut short by one byte:\n");
        const Delivery cut{binaryDelivery.contentType,
                           binaryDelivery.payload.substr(0, binaryDelivery.payload.size() - 1)};
        try {
            AuthenticationRequestMessage partial;
            Receive(*binary, cut, partial);
            std::printf("decoded, but a payload cut short must be refused\n");
            asShown = false;
        } catch (const QXException& exception) {
            std::cout << "refused  ";
            exception.Print(std::cout);
        }
        return asShown ? 0 : 1;
    } catch (const QXException& exception) {
        exception.Print(std::cerr);
        return 1;
    }
}
