// Input shown in error texts: a peer controls member names, data content types and multipart content types,
// and may fill them with terminal control sequences or megabytes of text. Every error text that shows such
// a piece shows it escaped and cut short, so that no control byte reaches a terminal or a log and the text
// stays short whatever the input; the system's own texts around the piece are unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Support/Hex.h"
#include "varnhold-messages/QX/EscapedText.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartPart.h"

namespace {

namespace Messages = Varnhold::Server::Communication::Messages;

constexpr std::size_t MiB = 1024 * 1024;
// An error text with one escaped piece of input stays well below this.
constexpr std::size_t ShortText = 1024;

const char* const BooleanContainerType =
    "application/vnd.kolvenmark.varnhold.generic-service-1.0.boolean-1.0+json";

const Messages::MessageCodec& Json() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::JsonMessageFormat::GetInstance());
    return *codec;
}

const Messages::MessageCodec& Binary() {
    static const auto codec =
        Messages::MessageCodecFactory::CreateCodec(Messages::BinaryMessageFormat::GetInstance());
    return *codec;
}

std::string Repeat(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// The texts of an exception and of its causes, outermost first; empty when nothing was raised.
std::vector<std::string> Failure(const std::function<void()>& action) {
    std::vector<std::string> texts;
    try {
        action();
    } catch (const QXException& e) {
        for (const QXException* link = &e; link != nullptr; link = link->GetCause()) {
            texts.push_back(link->GetMessage().ToStdString());
        }
    }
    return texts;
}

// No text of the chain holds a control byte or DEL, and each is short.
void ExpectCleanAndShort(const std::vector<std::string>& texts) {
    ASSERT_FALSE(texts.empty()) << "nothing was raised";
    for (const std::string& text : texts) {
        EXPECT_LT(text.size(), ShortText) << "a text of " << text.size() << " bytes";
        for (const char byte : text) {
            const auto value = static_cast<unsigned char>(byte);
            ASSERT_FALSE(value < 0x20 || value == 0x7F) << "byte " << static_cast<int>(value) << " in "
                                                        << testing::PrintToString(text.substr(0, 200));
        }
    }
}

struct DecodeCase {
    const char* name;
    const Messages::MessageCodec& codec;
    std::function<std::unique_ptr<Messages::Message>()> makeTarget;
    std::string document;
    std::string text;   // the exception's
    std::string cause;  // its cause's
};

std::unique_ptr<Messages::Message> NewBoolean() {
    return std::make_unique<Messages::BooleanMessage>();
}
std::unique_ptr<Messages::Message> NewBooleanContainer() {
    return std::make_unique<Messages::JsonDataContainerBooleanMessage>();
}

std::string DuplicateDocument(const std::string& jsonName) {
    return R"({"value":true,")" + jsonName + R"(":1,")" + jsonName + R"(":2})";
}

std::string ContainerDocument(const std::string& jsonType) {
    return R"({"data-content-type":")" + jsonType + R"(","data":true})";
}

const std::string Pwned = "\\u001b]0;pwned\\u0007x";  // as JSON spells it, and as the error text shows it
const std::string Duplicate = "Failed to parse JSON: duplicate member name '";
const std::string FoundType = "Failed to parse json data container: invalid data content type found: '";
const std::string ExpectedType = std::string("' expected: '") + BooleanContainerType + "'.";

TEST(EscapedInputTest, InputInErrorTextsIsEscapedAndCutShort) {
    const std::vector<DecodeCase> cases = {
        {"control: the document without the duplicate decodes", Json(), NewBoolean,
         R"({"value":true,")" + Pwned + R"(":1})", "", ""},
        {"terminal title sequence as a duplicate member name", Json(), NewBoolean, DuplicateDocument(Pwned),
         "Failed to decode boolean message.", Duplicate + Pwned + "'."},
        {"1 MiB duplicate member name", Json(), NewBoolean, DuplicateDocument(std::string(MiB, 'n')),
         "Failed to decode boolean message.",
         Duplicate + std::string(QX::MaxEscapedTextLength, 'n') + "...'."},
        {"duplicate member name of many escapes", Json(), NewBoolean,
         DuplicateDocument(Repeat("\\u001b", 4 * QX::MaxEscapedTextLength)),
         "Failed to decode boolean message.",
         Duplicate + Repeat("\\u001b", QX::MaxEscapedTextLength) + "...'."},
        {"terminal title sequence as the data content type", Json(), NewBooleanContainer,
         ContainerDocument(Pwned), "Failed to decode message.", FoundType + Pwned + ExpectedType},
        {"1 MiB data content type", Json(), NewBooleanContainer, ContainerDocument(std::string(MiB, 'c')),
         "Failed to decode message.",
         FoundType + std::string(QX::MaxEscapedTextLength, 'c') + "..." + ExpectedType},
        {"1 MiB multipart part content type beside a content that is not Base64", Json(),
         [] { return std::make_unique<Messages::MultipartMessage>(); },
         R"({"parts":[{"content-type":")" + Pwned + std::string(MiB, 't') + R"(","content":"!!!!"}]})",
         "Failed to decode multipart message.",
         "Invalid content of part 0: character outside the Base64 alphabet."},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = c.makeTarget();
        const auto texts = Failure([&] {
            QX::MemoryIBinaryChannel input(c.document);
            c.codec.Decode(input, *target);
        });
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty()) << texts.front();
            continue;
        }
        ExpectCleanAndShort(texts);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], c.text);
        EXPECT_EQ(texts[1], c.cause);
    }
}

// A multipart part whose content type is a terminal sequence and a megabyte of text travels in both formats;
// the decoder's refusal of it says so with its own text only.
TEST(EscapedInputTest, MultipartContentTypeMismatchTextsStayShort) {
    const std::string hostileType = "\x1b]0;pwned\x07" + std::string(MiB, 't');
    Messages::MultipartMessage sent;
    sent.GetParts().Append(QX::MakeRef<Messages::MultipartPart, QX::Counter>(
        QX::UniString(hostileType), Varnhold::Commons::DataBuffer<unsigned char>()));
    for (const Messages::MessageCodec* codec : {&Binary(), &Json()}) {
        QX::MemoryOBinaryChannel output;
        codec->Encode(output, sent);
        Messages::MultipartMessage received;
        QX::MemoryIBinaryChannel input(output.GetData(), output.GetSize());
        codec->Decode(input, received);
        ASSERT_EQ(received.GetParts().GetSize(), 1u);
        EXPECT_EQ(received.GetParts()[0]->GetContentType().ToStdString(), hostileType);

        Messages::MultipartMessageDecoder decoder(*codec);
        Messages::BooleanMessage target(true);
        auto texts = Failure([&] { decoder.DecodePart(received, 0, target); });
        ExpectCleanAndShort(texts);
        EXPECT_EQ(texts, std::vector<std::string>{
                             "Failed to decode multipart message part: content type missmatch."});
        texts = Failure([&] { decoder.Decode(received, target); });
        ExpectCleanAndShort(texts);
        EXPECT_EQ(texts,
                  std::vector<std::string>{"Failed to decode multipart message: content type missmatch."});
        EXPECT_TRUE(target.GetValue());
    }
}

// A binary multipart part content type of a megabyte that is not UTF-8 is refused without echoing it.
TEST(EscapedInputTest, BinaryMultipartContentTypeThatIsNotUTF8) {
    const std::string type(MiB, '\xFF');
    const std::string bytes =
        TestSupport::Hex("00000001") + TestSupport::Hex("00100000") + type + TestSupport::Hex("00000000");
    Messages::MultipartMessage received;
    const auto texts = Failure([&] {
        QX::MemoryIBinaryChannel input(bytes);
        Binary().Decode(input, received);
    });
    ExpectCleanAndShort(texts);
    EXPECT_EQ(texts, std::vector<std::string>{"Invalid string: the bytes are not valid UTF-8."});
    EXPECT_EQ(received.GetParts().GetSize(), 0u);
}

}  // namespace
