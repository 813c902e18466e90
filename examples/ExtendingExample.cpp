// varnhold-extending-example: a program that adds message classes of its own to the library's
// (docs/extending.md walks through it).
//
// It defines two classes and registers each in both formats while the program loads:
// - CelsiusMessage, a value-like class: one reading, made of the library's value-message templates in a
//   few lines;
// - ReadingMessage, a class with encoders and decoders written by hand: a sensor's name and a reading.
// Then it does with them what a program does with the library's own classes: encodes and decodes them
// with the codec of each format, sends them beside a library class in a multipart message, and receives
// payloads whose class it does not know in advance by looking their content type up in the
// MessageCatalogue. The program exits with 1 when something does not go as shown, so it doubles as a check.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageClassRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/ValueMessageExtensions.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace Example {

// The start of every content type of this program's classes: its own, never the library's.
inline constexpr Messages::FixedText ContentTypePrefix = "application/vnd.example.weather.";

// A value-like class: one temperature in degrees Celsius. The library's value templates give it both
// encodings, {"value":21} in JSON and a 32-bit number in binary, and the content types
// "application/vnd.example.weather.celsius+binary" and "...+json".
class CelsiusMessage final : public Messages::ValueMessage<unsigned int> {
public:
    explicit CelsiusMessage(unsigned int value = 0) : ValueMessage(value) {}
};

const Messages::ValueMessageRegistrator<CelsiusMessage, Messages::BinaryMessageFormat, ContentTypePrefix,
                                        "celsius">
    celsiusBinary;
const Messages::ValueMessageRegistrator<CelsiusMessage, Messages::JsonMessageFormat, ContentTypePrefix,
                                        "celsius">
    celsiusJson;

// A class with extensions of its own: a sensor's name and its reading.
class ReadingMessage final : public Messages::Message {
public:
    ReadingMessage() = default;
    ReadingMessage(QX::UniString sensor, unsigned int celsius)
        : sensor_(std::move(sensor)), celsius_(celsius) {}

    const QX::UniString& GetSensor() const noexcept { return sensor_; }
    unsigned int GetCelsius() const noexcept { return celsius_; }
    void Set(QX::UniString sensor, unsigned int celsius) {
        sensor_ = std::move(sensor);
        celsius_ = celsius;
    }

    friend bool operator==(const ReadingMessage& left, const ReadingMessage& right) {
        return left.sensor_ == right.sensor_ && left.celsius_ == right.celsius_;
    }

private:
    QX::UniString sensor_;
    unsigned int celsius_ = 0;
};

// Binary: the name as a typed-channel string, then the reading as a 32-bit number, in network byte order.
class BinaryReadingMessageEncoderExtension final : public Messages::MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Messages::Message& message) const override {
        const auto& reading = static_cast<const ReadingMessage&>(message);
        QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
        output.Write(reading.GetSensor());
        output.Write(reading.GetCelsius());
    }
};

class BinaryReadingMessageDecoderExtension final : public Messages::MessageDecoderExtension {
public:
    // Reads both fields before it stores them, so that a payload cut short leaves the message as it was.
    void Decode(QX::IBinaryChannel& channel, Messages::Message& message) const override {
        QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
        QX::UniString sensor = input.ReadString();
        const unsigned int celsius = input.ReadUInt32();
        static_cast<ReadingMessage&>(message).Set(std::move(sensor), celsius);
    }
};

// JSON: {"sensor":"hall","celsius":21}. A failure of the JSON library becomes a MessageCodecException with
// the failure as its cause, as in the library's own extensions.
constexpr const char* Source = "examples/ExtendingExample";

class JsonReadingMessageEncoderExtension final : public Messages::MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Messages::Message& message) const override {
        const auto& reading = static_cast<const ReadingMessage&>(message);
        Messages::Extensions::RethrowJsonFailure("Failed to encode reading message.", Source, [&] {
            JSON::SAJWriter writer(channel, false, 10);
            writer.WriteStartObject();
            writer.WriteMember("sensor", reading.GetSensor());
            writer.WriteMember("celsius", reading.GetCelsius());
            writer.WriteEndObject();
        });
    }
};

class JsonReadingMessageDecoderExtension final : public Messages::MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Messages::Message& message) const override {
        QX::UniString sensor;
        unsigned int celsius = 0;
        Messages::Extensions::RethrowJsonFailure("Failed to decode reading message.", Source, [&] {
            const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
            document->GetMandatoryMember("sensor", sensor);
            document->GetMandatoryMember("celsius", celsius);
        });
        static_cast<ReadingMessage&>(message).Set(std::move(sensor), celsius);
    }
};

template <class FormatT>
using ReadingContentType = Messages::FixedContentTypeExtension<ContentTypePrefix, "reading", FormatT>;

const Messages::MessageClassRegistrator<
    ReadingMessage, Messages::BinaryMessageFormat, ReadingContentType<Messages::BinaryMessageFormat>,
    BinaryReadingMessageEncoderExtension, BinaryReadingMessageDecoderExtension>
    readingBinary;
const Messages::MessageClassRegistrator<
    ReadingMessage, Messages::JsonMessageFormat, ReadingContentType<Messages::JsonMessageFormat>,
    JsonReadingMessageEncoderExtension, JsonReadingMessageDecoderExtension>
    readingJson;

}  // namespace Example

namespace {

bool asShown = true;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::printf("NOT AS SHOWN: %s\n", what);
        asShown = false;
    }
}

std::string Printable(std::string_view bytes, bool binary) {
    if (!binary) {
        return std::string(bytes);
    }
    std::string hex;
    char digits[4];
    for (const char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        hex += (hex.empty() ? "" : " ") + std::string(digits);
    }
    return hex;
}

std::string Encode(const Messages::MessageCodec& codec, const Messages::Message& message) {
    QX::MemoryOBinaryChannel output;
    codec.Encode(output, message);
    return output.ToString();
}

void Decode(const Messages::MessageCodec& codec, const std::string& payload, Messages::Message& message) {
    QX::MemoryIBinaryChannel input(payload);
    codec.Decode(input, message);
}

// A receiver that does not know the class in advance: the content type that came with the payload names
// the class and the format, and the catalogue makes the message to decode into.
std::unique_ptr<Messages::Message> Receive(const QX::UniString& contentType, const std::string& payload) {
    const Messages::MessageCatalogue::Entry* entry =
        Messages::MessageCatalogue::Find(contentType.ToStringView());
    if (entry == nullptr) {
        std::printf("refused  %s: no class has this content type\n", contentType.GetUTF8());
        return nullptr;
    }
    std::unique_ptr<Messages::Message> message = entry->Create();
    Decode(*Messages::MessageCodecFactory::CreateCodec(entry->GetFormat()), payload, *message);
    std::printf("received %s as %s\n", contentType.GetUTF8(), entry->GetClassName().c_str());
    return message;
}

void RoundTrip(const Messages::MessageCodec& codec, bool binary) {
    const Example::CelsiusMessage celsius(21);
    const Example::ReadingMessage reading(QX::UniString("hall"), 19);

    // The codec: encode, name the content type, decode into a message of the class.
    for (const Messages::Message* message :
         {static_cast<const Messages::Message*>(&celsius), static_cast<const Messages::Message*>(&reading)}) {
        const std::string payload = Encode(codec, *message);
        std::printf("sent     %s\n         %s\n", codec.GetContentType(*message).GetUTF8(),
                    Printable(payload, binary).c_str());
    }
    Example::CelsiusMessage celsiusBack;
    Decode(codec, Encode(codec, celsius), celsiusBack);
    Check(celsiusBack == celsius, "the celsius message round-trips through the codec");
    Example::ReadingMessage readingBack;
    Decode(codec, Encode(codec, reading), readingBack);
    Check(readingBack == reading, "the reading message round-trips through the codec");

    // A multipart message of the program's classes and a library class, and back.
    const Messages::MultipartMessage multipart = Messages::MultipartMessageBuilder(codec)
                                                     .AppendMessage(celsius)
                                                     .AppendMessage(Messages::BooleanMessage(true))
                                                     .AppendMessage(reading)
                                                     .Build();
    Messages::MultipartMessage multipartBack;
    Decode(codec, Encode(codec, multipart), multipartBack);
    Example::CelsiusMessage firstPart;
    Messages::BooleanMessage secondPart;
    Example::ReadingMessage thirdPart;
    Messages::MultipartMessageDecoder(codec).Decode(multipartBack, firstPart, secondPart, thirdPart);
    std::printf("multipart of %u parts decoded\n", multipartBack.GetParts().GetSize());
    Check(firstPart == celsius && secondPart.GetValue() && thirdPart == reading,
          "the parts decode to the messages appended");

    // Dispatch by content type: the receiver decodes each part by the content type it carries.
    for (const auto& part : multipartBack.GetParts()) {
        const std::string payload(part->GetContent().ToStringView());
        const std::unique_ptr<Messages::Message> received = Receive(part->GetContentType(), payload);
        Check(received != nullptr && Encode(codec, *received) == payload,
              "a part is received by its content type");
    }
}

}  // namespace

int main() {
    try {
        std::printf("Binary format:\n");
        RoundTrip(*Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance()),
                  true);
        std::printf("\nJSON format:\n");
        RoundTrip(*Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance()),
                  false);

        std::printf("\nA content type that differs in case only:\n");
        Check(Receive(QX::UniString("application/vnd.example.weather.Celsius+json"), "{\"value\":1}") ==
                  nullptr,
              "content types are compared exactly");
        return asShown ? 0 : 1;
    } catch (const QXException& exception) {
        exception.Print(std::cerr);
        return 1;
    }
}
