// Uses an installed libvarnhold-messages the way a client does: only the installed headers
// (include/varnhold-messages/) and the library. Exits with 1 when the bytes are not the expected ones.
#include <QX/IChannelX.h>
#include <QX/MemoryIBinaryChannel.h>
#include <QX/MemoryOBinaryChannel.h>
#include <QX/OChannelX.h>
#include <QX/QXException.h>
#include <QX/UniString.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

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

}  // namespace

int main() {
    try {
        CheckTypedChannel();
        CheckUniString();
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
