// HostileTest catalogue: every (message class, format) pair of MessageCatalogue.def, each with one
// interesting message of its class, for the hostile-input tests, the fuzz targets and their seed generator.
//
// The list is expanded from the .def file, so a class added there is swept everywhere at once; a class
// without a sample below fails to compile. Content types and the blank messages to decode into are the
// library's catalogue entries of the pairs. Messages are made fresh on every call: a binary message's
// byte-buffer content is consumed by one encoding.
//
//   for (const HostileTest::Pair& pair : HostileTest::AllPairs()) {
//       std::string bytes = HostileTest::Encode(pair.Codec(), *pair.makeSample());
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageClassRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartPart.h"

namespace HostileTest {

namespace Messages = Varnhold::Server::Communication::Messages;
using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using MessagePointer = std::unique_ptr<Messages::Message>;

enum class WireFormat { Binary, Json };

inline const Messages::MessageCodec& CodecOf(WireFormat format) {
    static const auto binary =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    static const auto json =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return format == WireFormat::Binary ? *binary : *json;
}

inline Bytes ToBytes(std::string_view text) {
    return Bytes(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()));
}

inline std::string Encode(const Messages::MessageCodec& codec, const Messages::Message& message) {
    QX::MemoryOBinaryChannel output;
    codec.Encode(output, message);
    return output.ToString();
}

// The entity messages of the catalogue.
using ServiceNameMessage = Messages::EntityMessage<::Communication::ServiceName, Messages::Message>;
using ServiceDescriptionMessage =
    Messages::EntityMessage<::Communication::ServiceDescription, Messages::Message>;
using ServiceVersionMessage = Messages::EntityMessage<::Communication::ServiceVersion, Messages::Message>;
using ServiceNameListMessage = Messages::EntityListMessage<::Communication::ServiceName, Messages::Message>;
using ServiceDescriptionListMessage =
    Messages::EntityListMessage<::Communication::ServiceDescription, Messages::Message>;

inline QX::Ref<Messages::MultipartPart, QX::Counter> MakePart(const char* typeName,
                                                              std::string_view content) {
    return QX::MakeRef<Messages::MultipartPart, QX::Counter>(
        QX::UniString(std::string(Messages::VendorContentTypePrefix.View()) + typeName), ToBytes(content));
}

// The interesting message of each class: every field away from its default, texts with escapes and
// non-ASCII characters, numbers at the top of their range, lists of more than one entry. A class of the
// list without a sample here is a compile error.
template <class M>
MessagePointer MakeSample() = delete;

template <>
inline MessagePointer MakeSample<Messages::BooleanMessage>() {
    return std::make_unique<Messages::BooleanMessage>(true);
}
template <>
inline MessagePointer MakeSample<Messages::BooleanListMessage>() {
    return std::make_unique<Messages::BooleanListMessage>(QX::PagedArray<bool, 8>{true, false, true});
}
template <>
inline MessagePointer MakeSample<Messages::UnsignedInteger32Message>() {
    return std::make_unique<Messages::UnsignedInteger32Message>(4294967295u);
}
template <>
inline MessagePointer MakeSample<Messages::UnsignedInteger64Message>() {
    return std::make_unique<Messages::UnsignedInteger64Message>(UINT64_C(18446744073709551615));
}
template <>
inline MessagePointer MakeSample<Messages::StringMessage>() {
    return std::make_unique<Messages::StringMessage>(QX::UniString("h\xC3\xA9llo \"w\\rld\"\n\x01"));
}
template <>
inline MessagePointer MakeSample<Messages::TimeMessage>() {
    return std::make_unique<Messages::TimeMessage>(-1);
}
template <>
inline MessagePointer MakeSample<Messages::ErrorMessage>() {
    return std::make_unique<Messages::ErrorMessage>(5u, QX::UniString("Not found."));
}
template <>
inline MessagePointer MakeSample<Messages::AuthenticationRequestMessage>() {
    return std::make_unique<Messages::AuthenticationRequestMessage>(
        QX::UniString("alice"), ToBytes(std::string_view("\x00\xFF\x10", 3)));
}
template <>
inline MessagePointer MakeSample<Messages::AuthenticationResultMessage>() {
    return std::make_unique<Messages::AuthenticationResultMessage>(QX::UniString("user-17"));
}
template <>
inline MessagePointer MakeSample<ServiceNameMessage>() {
    return std::make_unique<ServiceNameMessage>(::Communication::ServiceName("directory"));
}
template <>
inline MessagePointer MakeSample<ServiceDescriptionMessage>() {
    return std::make_unique<ServiceDescriptionMessage>(
        ::Communication::ServiceDescription("a", ::Communication::ServiceVersion(1, 2, 3)));
}
template <>
inline MessagePointer MakeSample<ServiceVersionMessage>() {
    return std::make_unique<ServiceVersionMessage>(::Communication::ServiceVersion(2, 1, 4294967295u));
}
template <>
inline MessagePointer MakeSample<ServiceNameListMessage>() {
    return std::make_unique<ServiceNameListMessage>(
        ServiceNameListMessage::List{::Communication::ServiceName("a"), ::Communication::ServiceName("bc")});
}
template <>
inline MessagePointer MakeSample<ServiceDescriptionListMessage>() {
    return std::make_unique<ServiceDescriptionListMessage>(ServiceDescriptionListMessage::List{
        ::Communication::ServiceDescription("a", ::Communication::ServiceVersion(1, 0, 0)),
        ::Communication::ServiceDescription("b\xC3\xA9", ::Communication::ServiceVersion(0, 0, 7))});
}
template <>
inline MessagePointer MakeSample<Messages::BinaryMessage>() {
    return std::make_unique<Messages::BinaryMessage>(
        QX::MakeRef<Messages::BinaryMessageByteBufferContent, QX::Counter>(
            ToBytes(std::string_view("a\x00\xFF", 3))));
}
template <>
inline MessagePointer MakeSample<Messages::MultipartMessage>() {
    Messages::MultipartMessage::Parts parts;
    parts.Append(MakePart("boolean+binary", "\x01"));
    parts.Append(MakePart("string+json", "{\"value\":\"x\"}"));
    parts.Append(MakePart("binary+binary", ""));
    return std::make_unique<Messages::MultipartMessage>(parts);
}
template <>
inline MessagePointer MakeSample<Messages::JsonDataContainerBooleanMessage>() {
    return std::make_unique<Messages::JsonDataContainerBooleanMessage>(true);
}
template <>
inline MessagePointer MakeSample<Messages::JsonDataContainerServiceVersionMessage>() {
    return std::make_unique<Messages::JsonDataContainerServiceVersionMessage>(
        ::Communication::ServiceVersion(2, 1, 0));
}
template <>
inline MessagePointer MakeSample<Messages::JsonDetailedErrorMessage>() {
    const Messages::JsonDetailedErrorMessage::Details details(
        QX::UniString("Lookup failed."), QX::UniString("GenericError"),
        QX::UniString("application/vnd.kolvenmark.varnhold.string+json"),
        JSON::JDOMParser().Parse(R"({"k":[1,-2,0.5,null,"s",true,{}],"e":18446744073709551615})"));
    return std::make_unique<Messages::JsonDetailedErrorMessage>(7u, QX::UniString("Failed."), details);
}

struct Pair {
    WireFormat format;
    const char* className;
    // The library's catalogue entry of the pair: its content type, and the blank message of its class.
    const Messages::MessageCatalogue::Entry* entry;
    MessagePointer (*makeSample)();
    // A message to decode into: the class's blank message, which differs from its sample in every field.
    MessagePointer (*makeTarget)();
    // Whether a failed decode leaves the target as it was (all but a binary message, whose content keeps
    // the bytes that arrived).
    bool keepsTargetOnFailure;

    const Messages::MessageCodec& Codec() const { return CodecOf(format); }
    std::string GetContentType() const { return entry->GetContentType().ToStdString(); }
    std::string GetName() const {
        return std::string(className) + (format == WireFormat::Binary ? "/binary" : "/json");
    }
};

inline const Messages::MessageCatalogue::Entry& CatalogueEntryOf(const std::type_info& type,
                                                                 WireFormat format, const char* className) {
    const std::string_view formatId =
        format == WireFormat::Binary ? Messages::BinaryMessageFormat::Id : Messages::JsonMessageFormat::Id;
    for (const Messages::MessageCatalogue::Entry* entry : Messages::MessageCatalogue::GetEntries()) {
        if (entry->GetType() == type && entry->GetFormat().GetId().ToStringView() == formatId) {
            return *entry;
        }
    }
    throw std::logic_error(std::string("the catalogue has no entry of ") + className);
}

template <class M>
Pair MakePair(WireFormat format, Messages::MessageShape shape, const char* className) {
    return Pair{format,
                className,
                &CatalogueEntryOf(typeid(M), format, className),
                &MakeSample<M>,
                &Messages::EmptyMessage<M>::Create,
                shape != Messages::MessageShape::Bytes};
}

inline const std::vector<Pair>& AllPairs() {
    static const std::vector<Pair> pairs = {
#define VARNHOLD_MESSAGE(Format, Class, TypeName, Shape) \
    MakePair<Messages::Class>(WireFormat::Format, Messages::MessageShape::Shape, #Class),
#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, Shape)              \
    MakePair<Messages::Template<::Communication::Entity, Messages::Message>>( \
        WireFormat::Format, Messages::MessageShape::Shape, #Template "<" #Entity ">"),
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
#undef VARNHOLD_MESSAGE
#undef VARNHOLD_ENTITY_MESSAGE
    };
    return pairs;
}

inline std::vector<const Pair*> PairsOf(WireFormat format) {
    std::vector<const Pair*> selected;
    for (const Pair& pair : AllPairs()) {
        if (pair.format == format) {
            selected.push_back(&pair);
        }
    }
    return selected;
}

// The pair of the format whose content type is `contentType`, or null.
inline const Pair* FindPair(WireFormat format, std::string_view contentType) {
    for (const Pair& pair : AllPairs()) {
        if (pair.format == format && pair.entry->GetContentType().ToStringView() == contentType) {
            return &pair;
        }
    }
    return nullptr;
}

}  // namespace HostileTest
