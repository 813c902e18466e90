/*
 * Fills a caller's flag list from the binary channel or from a JSON document, clearing it first so
 * that its storage is reused.
 */
#include "varnhold-messages/Server/Communication/Messages/ValueMessageExtensions.h"

namespace Varnhold::Server::Communication::Messages {

void BinaryValue<QX::PagedArray<bool, 8>>::Read(QX::IChannelX& channel, QX::PagedArray<bool, 8>& flags) {
    const unsigned int count = channel.ReadUInt32();
    flags.Clear();
    QX::IBinaryChannel& source = channel.GetIBinaryChannel();
    const std::string_view window = source.GetWindow();
    // The fast path runs only when the buffered window already holds all `count` bytes. Otherwise,
    // or when a byte is other than 0 or 1, the flags are read one by one.
    if (window.size() >= count) {
        // Every flag has arrived: check them all at once, then take them in one allocation.
        unsigned char invalid = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // A byte other than 0 or 1 has a bit of 0xFE set, which leaves `invalid` non-zero.
            invalid |= static_cast<unsigned char>(window[i]) & 0xFE;
        }
        if (invalid == 0) {
            flags.Reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                flags.Append(window[i] != 0);
            }
            // The window is consumed only after every flag is appended, so it stays unread if
            // appending throws.
            source.ConsumeWindow(count);
            return;
        }
    }
    for (unsigned int i = 0; i < count; ++i) {
        flags.Append(channel.ReadBool());
    }
}

void JsonValue<QX::PagedArray<bool, 8>>::Read(const JSON::ObjectValue& document,
                                              QX::PagedArray<bool, 8>& flags) {
    QX::Ref<JSON::ArrayValue, QX::Counter> array;
    document.GetMandatoryMember("value", array);
    flags.Clear();
    flags.Reserve(array->GetSize());
    array->Enumerate([&](const QX::Ref<JSON::Value, QX::Counter>& element) {
        flags.Append(JSON::BoolValue::Cast(element)->Get());
    });
}

}  // namespace Varnhold::Server::Communication::Messages
