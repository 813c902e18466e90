#include "varnhold-messages/Server/Communication/Messages/ValueMessageExtensions.h"

namespace Varnhold::Server::Communication::Messages {

QX::PagedArray<bool, 8> BinaryValue<QX::PagedArray<bool, 8>>::Read(QX::IChannelX& channel) {
    const unsigned int count = channel.ReadUInt32();
    QX::PagedArray<bool, 8> flags;
    QX::IBinaryChannel& source = channel.GetIBinaryChannel();
    const std::string_view window = source.GetWindow();
    if (window.size() >= count) {
        // Every flag has arrived: check them all at once, then take them in one allocation.
        unsigned char invalid = 0;
        for (std::size_t i = 0; i < count; ++i) {
            invalid |= static_cast<unsigned char>(window[i]) & 0xFE;
        }
        if (invalid == 0) {
            flags.Reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                flags.Append(window[i] != 0);
            }
            source.ConsumeWindow(count);
            return flags;
        }
    }
    for (unsigned int i = 0; i < count; ++i) {
        flags.Append(channel.ReadBool());
    }
    return flags;
}

QX::PagedArray<bool, 8> JsonValue<QX::PagedArray<bool, 8>>::Read(const JSON::ObjectValue& document) {
    QX::Ref<JSON::ArrayValue, QX::Counter> array;
    document.GetMandatoryMember("value", array);
    QX::PagedArray<bool, 8> flags;
    flags.Reserve(array->GetSize());
    array->Enumerate([&](const QX::Ref<JSON::Value, QX::Counter>& element) {
        flags.Append(JSON::BoolValue::Cast(element)->Get());
    });
    return flags;
}

}  // namespace Varnhold::Server::Communication::Messages
