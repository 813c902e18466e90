// varnhold-example: a tour of the typed channels that every binary message encoding is built on.
//
// Writes a flag, two unsigned numbers and a text through QX::OChannelX into memory, shows the bytes
// (network byte order: most significant byte first), and reads them back through QX::IChannelX. The
// program exits with 1 when a value does not come back as it was written, so it doubles as a check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/QX/UniString.h"

// The JSON part needs the JSON layer (Source/JSON/); the CMake option VARNHOLD_EXAMPLE_JSON switches it on.
#ifndef VARNHOLD_EXAMPLE_JSON
#define VARNHOLD_EXAMPLE_JSON 0
#endif

#if VARNHOLD_EXAMPLE_JSON
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Ref.h"
#endif

namespace {

// Sixteen bytes a line, each line led by its offset.
void PrintHex(std::string_view bytes) {
    constexpr std::size_t BytesPerLine = 16;
    for (std::size_t offset = 0; offset < bytes.size(); offset += BytesPerLine) {
        std::printf("  %04zx ", offset);
        for (std::size_t i = offset; i < offset + BytesPerLine && i < bytes.size(); ++i) {
            std::printf(" %02x", static_cast<unsigned char>(bytes[i]));
        }
        std::printf("\n");
    }
}

bool Check(bool same, const char* what) {
    if (!same) {
        std::fprintf(stderr, "varnhold-example: %s did not come back as written\n", what);
    }
    return same;
}

bool RunChannelsExample() {
    const bool flag = true;
    const unsigned int count = 0xC0FFEEu;
    const std::uint64_t size = 0x0123456789ABCDEFull;
    const QX::UniString text("Grüße");

    QX::MemoryOBinaryChannel output;
    {
        QX::OChannelX writer(output, QX::GetNetworkByteOrderOProtocolX());
        writer.Write(flag);
        writer.Write(count);
        writer.Write(size);
        writer.Write(text);
    }

    std::printf("Typed channel, %zu bytes written:\n", output.GetSize());
    std::printf("  bool %s, u32 %u, u64 %llu, text \"%s\" (%zu code points, %zu bytes)\n",
                flag ? "true" : "false", count, static_cast<unsigned long long>(size), text.GetUTF8(),
                text.GetLength(), text.GetSize());
    PrintHex(output.GetBytes());
    std::printf(
        "  layout: bool as one byte 0/1, integers most significant byte first,\n"
        "          text as a 32-bit byte count and its UTF-8 bytes\n");

    QX::MemoryIBinaryChannel input(output.GetBytes());
    QX::IChannelX reader(input, QX::GetNetworkByteOrderIProtocolX());
    const bool readFlag = reader.ReadBool();
    const unsigned int readCount = reader.ReadUInt32();
    const std::uint64_t readSize = reader.ReadUInt64();
    const QX::UniString readText = reader.ReadString();

    std::printf("Read back:\n");
    std::printf("  bool %s, u32 %u, u64 %llu, text \"%s\"\n", readFlag ? "true" : "false", readCount,
                static_cast<unsigned long long>(readSize), readText.GetUTF8());

    bool same = Check(readFlag == flag, "the bool");
    same = Check(readCount == count, "the u32") && same;
    same = Check(readSize == size, "the u64") && same;
    same = Check(readText == text, "the text") && same;
    same = Check(input.GetPosition() == output.GetSize(), "the byte count") && same;
    return same;
}

#if VARNHOLD_EXAMPLE_JSON
// Writes a small document with the streaming writer and parses it back into a value tree.
bool RunJsonExample() {
    QX::MemoryOBinaryChannel output;
    {
        JSON::SAJWriter writer(output, false, 10);
        writer.WriteStartObject();
        writer.WriteMember(QX::UniString("name"), QX::UniString("varnhold"));
        writer.WriteMember(QX::UniString("port"), 4711u);
        writer.WriteMember(QX::UniString("secure"), true);
        writer.WriteEndObject();
    }
    std::printf("JSON document, %zu bytes:\n  %.*s\n", output.GetSize(), static_cast<int>(output.GetSize()),
                output.GetData());

    QX::MemoryIBinaryChannel input(output.GetBytes());
    JSON::JDOMParser parser;
    const QX::Ref<JSON::Value, QX::Counter> root = parser.Parse(input, false);
    const QX::Ref<JSON::ObjectValue, QX::Counter> object = JSON::ObjectValue::Cast(root);
    QX::UniString name;
    unsigned int port = 0;
    bool secure = false;
    object->GetMandatoryMember(QX::UniString("name"), name);
    object->GetMandatoryMember(QX::UniString("port"), port);
    object->GetMandatoryMember(QX::UniString("secure"), secure);
    std::printf("Parsed back:\n  name \"%s\", port %u, secure %s\n", name.GetUTF8(), port,
                secure ? "true" : "false");

    bool same = Check(name == "varnhold", "the JSON name");
    same = Check(port == 4711u, "the JSON port") && same;
    same = Check(secure, "the JSON flag") && same;
    return same;
}
#endif

}  // namespace

int main() {
    try {
        bool same = RunChannelsExample();
#if VARNHOLD_EXAMPLE_JSON
        std::printf("\n");
        same = RunJsonExample() && same;
#endif
        return same ? 0 : 1;
    } catch (const QXException& exception) {
        exception.Print(std::cerr);
        return 1;
    }
}
