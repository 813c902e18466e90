#include "JsonForm.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace VarnholdMsg {
namespace {

constexpr const char* kSource = "tools/varnhold-msg/JsonForm";
constexpr unsigned int kCopyBlockSize = 64 * 1024;

}  // namespace

const Messages::MessageCodec& GetJsonCodec() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return *codec;
}

void JsonForm<Messages::TimeMessage>::Write(const Messages::Message& message, QX::OBinaryChannel& output) {
    const int value = static_cast<const Messages::TimeMessage&>(message).GetValue();
    JSON::SAJWriter writer(output, false, 10);
    writer.WriteStartObject();
    if (value >= 0) {
        writer.WriteMember("value", static_cast<unsigned int>(value));
    } else {
        // The writer has no signed integers; a parsed number is written exactly as it was read.
        writer.WriteMember("value", JSON::JDOMParser().Parse(std::to_string(value)));
    }
    writer.WriteEndObject();
}

void JsonForm<Messages::TimeMessage>::Read(QX::IBinaryChannel& input, Messages::Message& message) {
    std::int64_t value = 0;
    try {
        const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(input, false));
        if (!document) {
            QX_THROW(JSON::JSONException, kSource, "The document is not an object.");
        }
        QX::Ref<JSON::Value, QX::Counter> member;
        document->GetMandatoryMember("value", member);
        const auto number = JSON::NumberValue::Cast(member);
        if (!number) {
            QX_THROW(JSON::JSONException, kSource, "Member 'value' is not a number.");
        }
        if (!number->IsInteger()) {
            QX_THROW(JSON::JSONException, kSource, "Member 'value' is not an integer.");
        }
        value = number->GetInt64();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            QX_THROW(JSON::JSONException, kSource, "Member 'value' is out of range for a time.");
        }
    } catch (const JSON::JSONException& failure) {
        throw Messages::MessageCodecException("Failed to decode time message.", kSource, __LINE__, failure,
                                              -7003);
    }
    static_cast<Messages::TimeMessage&>(message).SetValue(static_cast<int>(value));
}

std::unique_ptr<Messages::Message> JsonForm<Messages::BinaryMessage>::Create() {
    return std::make_unique<Messages::BinaryMessage>(
        QX::MakeRef<Messages::BinaryMessageByteBufferContent, QX::Counter>());
}

void JsonForm<Messages::BinaryMessage>::Write(const Messages::Message& message, QX::OBinaryChannel& output) {
    const auto& content = static_cast<const Messages::BinaryMessage&>(message).GetContent();
    QX::IBinaryChannel& source = content->GetContentInputChannel();
    const unsigned int size = content->GetContentSize();
    std::vector<char> block(std::min(size, kCopyBlockSize));
    for (unsigned int copied = 0; copied < size;) {
        const unsigned int count =
            source.Read(block.data(), std::min(size - copied, static_cast<unsigned int>(block.size())), 0);
        if (count == 0) {
            throw QX::IOException(
                QX::UniString::Printf(
                    "Failed to read binary message content: %u bytes expected, %u received.", size, copied),
                kSource, __LINE__);
        }
        output.Write(block.data(), count);
        copied += count;
    }
}

void JsonForm<Messages::BinaryMessage>::Read(QX::IBinaryChannel& input, Messages::Message& message) {
    Varnhold::Commons::DataBuffer<unsigned char> bytes;
    std::vector<char> block(kCopyBlockSize);
    while (const unsigned int count = input.Read(block.data(), kCopyBlockSize, 0)) {
        bytes.Append(reinterpret_cast<const unsigned char*>(block.data()), count);
    }
    static_cast<Messages::BinaryMessage&>(message).SetContent(
        QX::MakeRef<Messages::BinaryMessageByteBufferContent, QX::Counter>(bytes));
}

}  // namespace VarnholdMsg
