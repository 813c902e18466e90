/*
 * Implements the person-readable forms of the Value and Bytes message shapes, and the shared JSON
 * codec behind the Document and Multipart forms. The Value form writes and reads {"value":N} for
 * messages of one 32-bit signed int, checking the class by dynamic_cast and the number's range
 * before anything is stored. The Bytes form copies a BinaryMessage's content out or in, in blocks
 * of at most 64 KiB. TypeNameOf derives a short type name from the library catalogue for error
 * texts.
 */
#include "JsonForm.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/JSON/NumberValue.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageByteBufferContent.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecException.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/ValueMessage.h"

namespace VarnholdMsg {
namespace {

constexpr const char* Source = "tools/varnhold-msg/JsonForm";
// Largest block moved per read in the Bytes form; it bounds the scratch buffer in both directions.
constexpr unsigned int CopyBlockSize = 64 * 1024;

using ValueForm = JsonForm<Messages::MessageShape::Value>;
using BytesForm = JsonForm<Messages::MessageShape::Bytes>;
using IntegerValueMessage = Messages::ValueMessage<int>;

// The type name of the message's class, as its content type in the catalogue has it ("time"), for texts;
// the class's name when the catalogue has no entry of it.
std::string TypeNameOf(const Messages::Message& message) {
    for (const Messages::MessageCatalogue::Entry* entry : Messages::MessageCatalogue::GetEntries()) {
        // typeid of the reference gives the message's dynamic type, so only an entry of exactly
        // that class matches, not one of a base class.
        if (entry->GetType() == typeid(message)) {
            std::string_view text = entry->GetContentType().ToStringView();
            if (text.starts_with(Messages::VendorContentTypePrefix.View())) {
                text.remove_prefix(Messages::VendorContentTypePrefix.GetLength());
            }
            // The vendor prefix is dropped, then everything from the last '+' on, so
            // "<prefix>time+binary" gives "time"; a content type without '+' is kept whole.
            return std::string(text.substr(0, text.rfind('+')));
        }
    }
    // The fallback is the implementation-defined type name that typeid reports.
    return typeid(message).name();
}

// The value form is made for messages of one 32-bit signed value; MessageCodecException (-7003) "Failed to
// <what> JSON form: '<class>' holds no 32-bit signed value." for another class of the Value shape.
template <class MessageT>
auto& AsIntegerValueMessage(MessageT& message, const char* what) {
    using Target =
        std::conditional_t<std::is_const_v<MessageT>, const IntegerValueMessage, IntegerValueMessage>;
    // The target's constness follows `message`'s, so Write passes a const message and Read a
    // mutable one through the same check.
    auto* valueMessage = dynamic_cast<Target*>(&message);
    if (valueMessage == nullptr) {
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to %s JSON form: '%s' holds no 32-bit signed value.", what,
                                  typeid(message).name()),
            Source, __LINE__);
    }
    return *valueMessage;
}

}  // namespace

const Messages::MessageCodec& GetJsonCodec() {
    // Function-local static: the codec is created on the first call, initialised once even with
    // concurrent callers, and kept until program exit.
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return *codec;
}

void ValueForm::Write(const Messages::Message& message, QX::OBinaryChannel& output) {
    const int value = AsIntegerValueMessage(message, "write").GetValue();
    JSON::SAJWriter writer(output, false, 10);
    writer.WriteStartObject();
    // Non-negative values fit unsigned int exactly; a negative one such as -5 goes through text
    // instead: "-5" is parsed into a number value, and that value is written.
    if (value >= 0) {
        writer.WriteMember("value", static_cast<unsigned int>(value));
    } else {
        // The writer has no signed integers; a parsed number is written exactly as it was read.
        writer.WriteMember("value", JSON::JDOMParser().Parse(std::to_string(value)));
    }
    writer.WriteEndObject();
}

void ValueForm::Read(QX::IBinaryChannel& input, Messages::Message& message) {
    IntegerValueMessage& valueMessage = AsIntegerValueMessage(message, "read");
    std::int64_t value = 0;
    try {
        // Any JSON failure below, whether thrown here or by the parser, is caught at the end and
        // wrapped, and the message is set only after every check has passed.
        const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(input, false));
        if (!document) {
            QX_THROW(JSON::JSONException, Source, "The document is not an object.");
        }
        QX::Ref<JSON::Value, QX::Counter> member;
        document->GetMandatoryMember("value", member);
        const auto number = JSON::NumberValue::Cast(member);
        if (!number) {
            QX_THROW(JSON::JSONException, Source, "Member 'value' is not a number.");
        }
        if (!number->IsInteger()) {
            QX_THROW(JSON::JSONException, Source, "Member 'value' is not an integer.");
        }
        // Reading 64 bits first lets values such as 2147483648 be refused by the range check
        // rather than wrap when narrowed.
        value = number->GetInt64();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            throw JSON::JSONException(QX::UniString::Printf("Member 'value' is out of range for a %s.",
                                                            TypeNameOf(message).c_str()),
                                      Source, __LINE__);
        }
    } catch (const JSON::JSONException& failure) {
        // Only JSONException is wrapped, under code -7003; any other exception propagates
        // unchanged.
        throw Messages::MessageCodecException(
            QX::UniString::Printf("Failed to decode %s message.", TypeNameOf(message).c_str()), Source,
            __LINE__, failure, -7003);
    }
    valueMessage.SetValue(static_cast<int>(value));
}

void BytesForm::Write(const Messages::Message& message, QX::OBinaryChannel& output) {
    // The static_cast relies on the Bytes shape being used only for BinaryMessage classes.
    const auto& content = static_cast<const Messages::BinaryMessage&>(message).GetContent();
    QX::IBinaryChannel& source = content->GetContentInputChannel();
    const unsigned int size = content->GetContentSize();
    // The block is sized to the content but never above CopyBlockSize, so an empty content
    // allocates nothing and the loop does not run.
    std::vector<char> block(std::min(size, CopyBlockSize));
    for (unsigned int copied = 0; copied < size;) {
        const unsigned int count =
            source.Read(block.data(), std::min(size - copied, static_cast<unsigned int>(block.size())), 0);
        // A read that yields nothing before `size` bytes are copied means the content is shorter
        // than it claims; bytes already written stay in `output`.
        if (count == 0) {
            throw QX::IOException(
                QX::UniString::Printf(
                    "Failed to read binary message content: %u bytes expected, %u received.", size, copied),
                Source, __LINE__);
        }
        output.Write(block.data(), count);
        copied += count;
    }
}

void BytesForm::Read(QX::IBinaryChannel& input, Messages::Message& message) {
    Varnhold::Commons::DataBuffer<unsigned char> bytes;
    std::vector<char> block(CopyBlockSize);
    // Reads until the channel answers 0 bytes, which is taken as the end of the input.
    while (const unsigned int count = input.Read(block.data(), CopyBlockSize, 0)) {
        bytes.Append(reinterpret_cast<const unsigned char*>(block.data()), count);
    }
    // The content is replaced only after all input is gathered, so a failure while reading or
    // appending leaves the message as it was.
    static_cast<Messages::BinaryMessage&>(message).SetContent(
        QX::MakeRef<Messages::BinaryMessageByteBufferContent, QX::Counter>(bytes));
}

}  // namespace VarnholdMsg
