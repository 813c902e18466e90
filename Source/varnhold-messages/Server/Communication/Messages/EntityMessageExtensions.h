// The extensions of EntityMessage and EntityListMessage, one template per kind, parameterised by the entity
// type, the base class (Message) and the format class (BinaryMessageFormat or JsonMessageFormat).
//
// Content types are "<entity base content type>+<suffix>" and "<entity base content type>-list+<suffix>",
// computed once when the extension is made. Binary: the entity as its Write writes it; a list is a 32-bit
// count followed by the entries. JSON: the entity's object; a list is an array of them. Decoders read the
// whole payload into the thread's spare storage and then swap it with the message's value (SpareStorage.h),
// so a failed decode changes nothing and a steady stream of messages allocates nothing; a list grows with
// the entries that arrive, never to the announced count up front. JSON failures become
// MessageCodecException "Failed to encode entity message." / "Failed to decode entity message." (lists:
// "... entity list message."); a document of the wrong shape raises QX::NullReferenceException.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/EntityListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntitySerialization.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/SpareStorage.h"

namespace Varnhold::Server::Communication::Messages {

template <class T, class Base, class Format>
class EntityMessageContentTypeExtension final : public MessageContentTypeExtension {
public:
    EntityMessageContentTypeExtension()
        : contentType_(QX::UniString::Printf("%T+%T", GetEntityContentType(T()).ToPrintf(),
                                             Format::GetInstance().GetContentTypeSuffix().ToPrintf())) {}
    QX::UniString GetContentType() const override { return contentType_; }
    std::string_view GetContentTypeView() const noexcept override { return contentType_.ToStringView(); }

private:
    QX::UniString contentType_;
};

template <class T, class Base, class Format>
class EntityListMessageContentTypeExtension final : public MessageContentTypeExtension {
public:
    EntityListMessageContentTypeExtension()
        : contentType_(QX::UniString::Printf("%T-list+%T", GetEntityContentType(T()).ToPrintf(),
                                             Format::GetInstance().GetContentTypeSuffix().ToPrintf())) {}
    QX::UniString GetContentType() const override { return contentType_; }
    std::string_view GetContentTypeView() const noexcept override { return contentType_.ToStringView(); }

private:
    QX::UniString contentType_;
};

// The fewest bytes an entity takes in the binary format: a name is at least its 4-byte length, a version
// three 4-byte numbers.
template <class T>
struct MinimumBinarySize;
template <>
struct MinimumBinarySize<::Communication::ServiceName> {
    static constexpr std::size_t Value = 4;
};
template <>
struct MinimumBinarySize<::Communication::ServiceVersion> {
    static constexpr std::size_t Value = 12;
};
template <>
struct MinimumBinarySize<::Communication::ServiceDescription> {
    static constexpr std::size_t Value = 16;
};

// The entry at `index` of a spare list filled in order: the one there (its storage reused) or a new one.
template <class List>
auto& SpareEntry(List& list, unsigned int index) {
    return index < list.GetSize() ? list.GetData()[index] : list.Emplace();
}

template <class T, class Base, class Format>
class EntityMessageEncoderExtension;
template <class T, class Base, class Format>
class EntityMessageDecoderExtension;
template <class T, class Base, class Format>
class EntityListMessageEncoderExtension;
template <class T, class Base, class Format>
class EntityListMessageDecoderExtension;

template <class T, class Base>
class EntityMessageEncoderExtension<T, Base, BinaryMessageFormat> final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
        BinaryMessageEncoderContext context(output);
        EncodeEntity(context, static_cast<const EntityMessage<T, Base>&>(message).GetValue());
    }
};

template <class T, class Base>
class EntityMessageDecoderExtension<T, Base, BinaryMessageFormat> final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
        BinaryMessageDecoderContext context(input);
        SpareStorage<T>().FillAndSwap(static_cast<EntityMessage<T, Base>&>(message).GetValue(),
                                      [&](T& entity) { DecodeEntityInPlace(context, entity); });
    }
};

template <class T, class Base>
class EntityListMessageEncoderExtension<T, Base, BinaryMessageFormat> final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
        BinaryMessageEncoderContext context(output);
        const auto& list = static_cast<const EntityListMessage<T, Base>&>(message).GetValue();
        output.Write(list.GetSize());
        for (const T& entity : list) {
            EncodeEntity(context, entity);
        }
    }
};

template <class T, class Base>
class EntityListMessageDecoderExtension<T, Base, BinaryMessageFormat> final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
        BinaryMessageDecoderContext context(input);
        const unsigned int count = input.ReadUInt32();
        using List = typename EntityListMessage<T, Base>::List;
        SpareStorage<List>().FillAndSwap(
            static_cast<EntityListMessage<T, Base>&>(message).GetValue(), [&](List& list) {
                // Room for the entries whose bytes have arrived already, never for more than the input can
                // hold.
                list.Reserve(static_cast<unsigned int>(
                    std::min<std::size_t>(count, channel.GetWindow().size() / MinimumBinarySize<T>::Value)));
                for (unsigned int i = 0; i < count; ++i) {
                    DecodeEntityInPlace(context, SpareEntry(list, i));
                }
                list.SetSize(count);
            });
    }
};

namespace EntityTexts {
inline constexpr const char* EncodeFailure = "Failed to encode entity message.";
inline constexpr const char* DecodeFailure = "Failed to decode entity message.";
inline constexpr const char* ListEncodeFailure = "Failed to encode entity list message.";
inline constexpr const char* ListDecodeFailure = "Failed to decode entity list message.";
inline constexpr const char* EncoderSource =
    "Server/Communication/Messages/JsonEntityMessageEncoderExtension";
inline constexpr const char* DecoderSource =
    "Server/Communication/Messages/JsonEntityMessageDecoderExtension";
inline constexpr const char* ListEncoderSource =
    "Server/Communication/Messages/JsonEntityListMessageEncoderExtension";
inline constexpr const char* ListDecoderSource =
    "Server/Communication/Messages/JsonEntityListMessageDecoderExtension";
}  // namespace EntityTexts

template <class T, class Base>
class EntityMessageEncoderExtension<T, Base, JsonMessageFormat> final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        if (EncodeCompactEntity(channel, static_cast<const EntityMessage<T, Base>&>(message).GetValue())) {
            return;
        }
        Extensions::RethrowJsonFailure(EntityTexts::EncodeFailure, EntityTexts::EncoderSource, [&] {
            JSON::SAJWriter writer(channel, false, 10);
            JsonMessageEncoderContext context(writer);
            EncodeEntity(context, static_cast<const EntityMessage<T, Base>&>(message).GetValue());
        });
    }
};

template <class T, class Base>
class EntityMessageDecoderExtension<T, Base, JsonMessageFormat> final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        SpareStorage<T>().FillAndSwap(
            static_cast<EntityMessage<T, Base>&>(message).GetValue(), [&](T& entity) {
                // The document as the encoder writes it is read without a tree (the same result, see the
                // reader).
                JSON::CompactReader reader(channel);
                if (!DecodeEntityInPlace(reader, entity) || !reader.Finish()) {
                    Extensions::RethrowJsonFailure(
                        EntityTexts::DecodeFailure, EntityTexts::DecoderSource, [&] {
                            const JsonMessageDecoderContext context(JSON::JDOMParser().Parse(channel, false));
                            DecodeEntityInPlace(context, entity);
                        });
                }
            });
    }
};

template <class T, class Base>
class EntityListMessageEncoderExtension<T, Base, JsonMessageFormat> final : public MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        Extensions::RethrowJsonFailure(EntityTexts::ListEncodeFailure, EntityTexts::ListEncoderSource, [&] {
            JSON::SAJWriter writer(channel, false, 10);
            JsonMessageEncoderContext context(writer);
            writer.WriteStartArray();
            for (const T& entity : static_cast<const EntityListMessage<T, Base>&>(message).GetValue()) {
                EncodeEntity(context, entity);
            }
            writer.WriteEndArray();
        });
    }
};

template <class T, class Base>
class EntityListMessageDecoderExtension<T, Base, JsonMessageFormat> final : public MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        using List = typename EntityListMessage<T, Base>::List;
        SpareStorage<List>().FillAndSwap(
            static_cast<EntityListMessage<T, Base>&>(message).GetValue(), [&](List& list) {
                // The document as the encoder writes it is read without a tree (the same result, see the
                // reader).
                JSON::CompactReader reader(channel);
                unsigned int count = 0;
                bool compact = reader.BeginArray();
                while (compact && reader.NextItem()) {
                    compact = DecodeEntityInPlace(reader, SpareEntry(list, count++));
                }
                if (compact && reader.EndArray() && reader.Finish()) {
                    list.SetSize(count);
                    return;
                }
                Extensions::RethrowJsonFailure(
                    EntityTexts::ListDecodeFailure, EntityTexts::ListDecoderSource, [&] {
                        const auto array = JSON::ArrayValue::Cast(JSON::JDOMParser().Parse(channel, false));
                        const unsigned int size = array->GetSize();
                        list.Reserve(size);  // the entries are in the parsed document already
                        for (unsigned int i = 0; i < size; ++i) {
                            DecodeEntityInPlace(JsonMessageDecoderContext(array->Get(i)),
                                                SpareEntry(list, i));
                        }
                        list.SetSize(size);
                    });
            });
    }
};

}  // namespace Varnhold::Server::Communication::Messages
