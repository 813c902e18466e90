// Uses an installed libvarnhold-messages the way a client does: only the installed headers
// (include/varnhold-messages/...) and the library. Exits with 1 when the bytes are not the expected ones.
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
#include <varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h>
#include <varnhold-messages/Version.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

// A build may ask for the language standard it set itself (pkg-config carries include paths only, so the
// consumer's -std=c++23 must hold).
#ifdef VARNHOLD_CONSUMER_MIN_CPLUSPLUS
static_assert(__cplusplus >= VARNHOLD_CONSUMER_MIN_CPLUSPLUS, "the consumer's language standard was overridden");
#endif

namespace {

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
