// Uses an installed libvarnhold-messages the way a client does: only the installed headers
// (include/varnhold-messages/...) and the library. Exits with 1 when the bytes are not the expected ones.
// It also defines a message class of its own, registered at load with the installed registration
// machinery, and round-trips it through the codec and the dispatch by content type.
//
// It is built with decoy/ first on its include path: that directory holds another library's headers named
// JSON/Value.h, QX/UniString.h and Communication/ServiceName.h that fail to compile, so the build proves
// that the library's headers reach each other only through their own varnhold-messages/ directory.
#include <varnhold-messages/Communication/ServiceName.h>
#include <varnhold-messages/JSON/JDOMParser.h>
#include <varnhold-messages/JSON/Value.h>
#include <varnhold-messages/QX/IChannelX.h>
#include <varnhold-messages/QX/MemoryIBinaryChannel.h>
#include <varnhold-messages/QX/MemoryOBinaryChannel.h>
#include <varnhold-messages/QX/OChannelX.h>
#include <varnhold-messages/QX/QXException.h>
#include <varnhold-messages/QX/UniString.h>
#include <varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h>
#include <varnhold-messages/Server/Communication/Messages/BooleanMessage.h>
#include <varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h>
#include <varnhold-messages/Server/Communication/Messages/MessageCatalogue.h>
#include <varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h>
#include <varnhold-messages/Server/Communication/Messages/ValueMessageExtensions.h>
#include <varnhold-messages/Version.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

// A build may ask for the language standard it set itself (pkg-config carries include paths only, so the
// consumer's -std=c++23 must hold).
#ifdef VARNHOLD_CONSUMER_MIN_CPLUSPLUS
static_assert(__cplusplus >= VARNHOLD_CONSUMER_MIN_CPLUSPLUS,
              "the consumer's language standard was overridden");
#endif

namespace {

namespace Messages = Varnhold::Server::Communication::Messages;

// A message class of the consumer's own: one counter, in both formats, with the library's value encodings.
inline constexpr Messages::FixedText ConsumerPrefix = "application/vnd.example.consumer.";

class CounterMessage final : public Messages::ValueMessage<std::uint64_t> {
public:
    explicit CounterMessage(std::uint64_t value = 0) : ValueMessage(value) {}
};

const Messages::ValueMessageRegistrator<CounterMessage, Messages::BinaryMessageFormat, ConsumerPrefix,
                                        "counter">
    counterBinary;
const Messages::ValueMessageRegistrator<CounterMessage, Messages::JsonMessageFormat, ConsumerPrefix,
                                        "counter">
    counterJson;

int failures = 0;

void Expect(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "varnhold-consumer: FAILED: %s\n", what);
        ++failures;
    }
}

void CheckTypedChannel() {
    QX::MemoryOBinaryChannel output;
    {
        QX::OChannelX writer(output, QX::GetNetworkByteOrderOProtocolX());
        writer.Write(0x01020304u);
        writer.Write(QX::UniString("Grüß"));
        writer.Write(true);
        writer.Write(std::uint64_t{0x1122334455667788ull});
    }
    constexpr unsigned char Expected[] = {
        0x01, 0x02, 0x03, 0x04,                          // u32, most significant byte first
        0x00, 0x00, 0x00, 0x06,                          // text: byte count
        'G',  'r',  0xC3, 0xBC, 0xC3, 0x9F,              //       UTF-8 bytes
        0x01,                                            // bool
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // u64
    };
    const std::string_view expected(reinterpret_cast<const char*>(Expected), sizeof(Expected));
    Expect(output.GetBytes() == expected, "bytes written through QX::OChannelX");

    QX::MemoryIBinaryChannel input(output.GetBytes());
    QX::IChannelX reader(input, QX::GetNetworkByteOrderIProtocolX());
    Expect(reader.ReadUInt32() == 0x01020304u, "u32 read back");
    Expect(reader.ReadString() == QX::UniString("Grüß"), "text read back");
    Expect(reader.ReadBool(), "bool read back");
    Expect(reader.ReadUInt64() == 0x1122334455667788ull, "u64 read back");
}

void CheckUniString() {
    const QX::UniString text = QX::UniString::Printf("%T+%s", QX::UniString("boolean"), "binary");
    Expect(text == "boolean+binary", "QX::UniString::Printf");
    Expect(QX::UniString("Grüß").GetLength() == 4, "QX::UniString::GetLength");
}

void CheckVersion() {
    namespace Messages = Varnhold::Server::Communication::Messages;
    const Messages::LibraryVersion loaded = Messages::GetLibraryVersion();
    Expect(Messages::IsLibraryCompatible(), "headers and loaded library agree on the version");
    Expect(std::string_view(loaded.Text) == VARNHOLD_MESSAGES_VERSION_STRING, "version text of the library");
    std::printf("varnhold-consumer: libvarnhold-messages %s, built with C++ %ld\n", loaded.Text,
                static_cast<long>(__cplusplus));
}

void CheckMessages() {
    namespace Messages = Varnhold::Server::Communication::Messages;
    const Messages::MessageFormat* formats[] = {&Messages::BinaryMessageFormat::GetInstance(),
                                                &Messages::JsonMessageFormat::GetInstance()};
    const char* expectedTypes[] = {"application/vnd.kolvenmark.varnhold.boolean+binary",
                                   "application/vnd.kolvenmark.varnhold.boolean+json"};
    for (int i = 0; i < 2; ++i) {
        auto codec = Messages::MessageCodecFactory::CreateCodec(*formats[i]);
        QX::MemoryOBinaryChannel output;
        codec->Encode(output, Messages::BooleanMessage(true));
        QX::MemoryIBinaryChannel input(output.GetBytes());
        Messages::BooleanMessage received;
        codec->Decode(input, received);
        Expect(received.GetValue(), "boolean message round trip");
        Expect(codec->GetContentType(received) == expectedTypes[i], "content type of the boolean message");
    }
}

void CheckApplicationMessage() {
    const Messages::MessageFormat* formats[] = {&Messages::BinaryMessageFormat::GetInstance(),
                                                &Messages::JsonMessageFormat::GetInstance()};
    const char* expectedTypes[] = {"application/vnd.example.consumer.counter+binary",
                                   "application/vnd.example.consumer.counter+json"};
    const std::string expectedPayloads[] = {std::string("\x00\x00\x00\x01\x00\x00\x00\x02", 8),
                                            R"({"value":4294967298})"};
    for (int i = 0; i < 2; ++i) {
        auto codec = Messages::MessageCodecFactory::CreateCodec(*formats[i]);
        const CounterMessage sent(4294967298u);
        QX::MemoryOBinaryChannel output;
        codec->Encode(output, sent);
        Expect(output.GetBytes() == expectedPayloads[i], "payload of the consumer's own class");
        Expect(codec->GetContentType(sent) == expectedTypes[i], "content type of the consumer's own class");

        // A receiver that knows only the content type.
        const Messages::MessageCatalogue::Entry* entry = Messages::MessageCatalogue::Find(expectedTypes[i]);
        Expect(entry != nullptr && entry->GetType() == typeid(CounterMessage), "dispatch finds the class");
        if (entry != nullptr) {
            std::unique_ptr<Messages::Message> received = entry->Create();
            QX::MemoryIBinaryChannel input(output.GetBytes());
            Messages::MessageCodecFactory::CreateCodec(entry->GetFormat())->Decode(input, *received);
            Expect(static_cast<const CounterMessage&>(*received).GetValue() == 4294967298u,
                   "the consumer's own class round-trips through the dispatch");
        }
    }
}

void CheckServiceNameAndJson() {
    const Communication::ServiceName name("directory");
    Expect(name.GetName() == "directory", "Communication::ServiceName");
    JSON::JDOMParser parser;
    auto tree = parser.Parse(std::string_view(R"({"value": [1, 2, 3]})"));
    Expect(tree->GetType() == JSON::Value::ObjectType, "JSON::JDOMParser parses an object");
}

}  // namespace

int main() {
    try {
        CheckVersion();
        CheckTypedChannel();
        CheckUniString();
        CheckMessages();
        CheckApplicationMessage();
        CheckServiceNameAndJson();
    } catch (const QXException& exception) {
        exception.Print(std::cerr);
        return 1;
    }
    if (failures != 0) {
        return 1;
    }
    std::printf("varnhold-consumer: all checks passed\n");
    return 0;
}
