// Helpers shared by the multipart message tests: parts from text, the modifiable codecs that the builder and
// the decoder borrow, and a comparable description of a message's parts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageIBinaryChannelContent.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

namespace MultipartTest {

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

using Bytes = Varnhold::Commons::DataBuffer<unsigned char>;
using PartRef = QX::Ref<MultipartPart, QX::Counter>;
using Parts = MultipartMessage::Parts;
using Targets = QX::PagedArray<Message*, 8>;

inline constexpr const char* BooleanBinary = "application/vnd.kolvenmark.varnhold.boolean+binary";
inline constexpr const char* StringBinary = "application/vnd.kolvenmark.varnhold.string+binary";
inline constexpr const char* EmptyType = "Invalid content type: type is empty.";

inline PartRef Part(const char* contentType, std::string_view content) {
    return QX::MakeRef<MultipartPart, QX::Counter>(QX::UniString(contentType), ToBytes(content));
}

// The builder and the decoder borrow a modifiable codec.
inline MessageCodec& BinaryCodec() {
    static const auto codec = MessageCodecFactory::CreateCodec(BinaryMessageFormat::GetInstance());
    return *codec;
}

inline MessageCodec& JsonCodec() {
    static const auto codec = MessageCodecFactory::CreateCodec(JsonMessageFormat::GetInstance());
    return *codec;
}

// "type=content" for each part, "null" for an empty reference: what a target holds, compared by value.
inline std::vector<std::string> Describe(const Parts& parts) {
    std::vector<std::string> description;
    for (const PartRef& part : parts) {
        description.push_back(
            part.IsNull() ? "null" : part->GetContentType().ToStdString() + "=" + ToText(part->GetContent()));
    }
    return description;
}

}  // namespace MultipartTest
