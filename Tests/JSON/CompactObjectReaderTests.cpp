// JSON::CompactObjectReader over objects of several members, as the encoders of errors, authentication
// requests and service versions write them: what it takes it reads as the parser does, member by member;
// what it does not take it leaves unread, and Finish alone consumes the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnhold-messages/JSON/CompactObjectReader.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

namespace {

// A document read as an error would be: "error-message" as a text, then "error-code" as a number.
struct ErrorCase {
    std::string text;
    bool taken;
};

TEST(CompactObjectReaderTest, TakesTheEncodersFormAndLeavesEveryOtherToTheParser) {
    const std::vector<ErrorCase> cases = {
        {R"({"error-message":"Service not found.","error-code":404})", true},
        {R"({"error-message":"","error-code":0})", true},
        {R"({"error-message":"x","error-code":4294967295})", true},
        // Out of range, another order, white space, more members, a member twice, escapes, no end.
        {R"({"error-message":"x","error-code":4294967296})", false},
        {R"({"error-code":404,"error-message":"x"})", false},
        {R"({"error-message":"x", "error-code":404})", false},
        {R"({"error-message":"x","error-code":404 })", false},
        {R"({"error-message":"x","error-code":404,"more":1})", false},
        {R"({"error-message":"x","error-message":"y","error-code":404})", false},
        {R"({"error-message":"a\"b","error-code":404})", false},
        {R"({"error-message":"x","error-code":404)", false},
        {R"({"error-message":"x","error-code":404}})", false},
        {R"({"error-message":"x"})", false},
        {R"({"error-message":"x","error-code":"404"})", false},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        QX::MemoryIBinaryChannel channel(c.text);
        JSON::CompactObjectReader reader(channel);
        std::string_view text;
        unsigned int code = 0;
        const bool taken =
            reader.Read("error-message", text) && reader.Read("error-code", code) && reader.Finish();
        EXPECT_EQ(taken, c.taken);
        if (!taken) {
            EXPECT_EQ(channel.GetWindow().size(), c.text.size()) << "nothing is consumed";
            continue;
        }
        EXPECT_TRUE(channel.GetWindow().empty());
        const auto parsed = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(c.text));
        std::string_view parsedText;
        unsigned int parsedCode = 0;
        parsed->GetMandatoryMember("error-message", parsedText);
        parsed->GetMandatoryMember("error-code", parsedCode);
        EXPECT_EQ(text, parsedText);
        EXPECT_EQ(code, parsedCode);
    }
}

TEST(CompactObjectReaderTest, AStepThatFailsEndsTheReader) {
    const std::string document = R"({"major-version":1,"minor-version":2,"patch-version":3})";
    QX::MemoryIBinaryChannel channel(document);
    JSON::CompactObjectReader reader(channel);
    unsigned int major = 0;
    bool flag = false;
    unsigned int minor = 0;
    ASSERT_TRUE(reader.Read("major-version", major));
    EXPECT_FALSE(reader.Read("minor-version", flag)) << "a number is not a boolean";
    EXPECT_FALSE(reader.Read("minor-version", minor)) << "nothing after a failed step";
    EXPECT_FALSE(reader.Finish());
    EXPECT_EQ(channel.GetWindow().size(), document.size());
}

TEST(CompactObjectReaderTest, TakesAtMostEightMembers) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    for (const std::size_t count : {8u, 9u}) {
        std::string document = "{";
        for (std::size_t i = 0; i < count; ++i) {
            document += (i == 0 ? "\"" : ",\"") + names[i] + "\":" + std::to_string(i);
        }
        document += "}";
        SCOPED_TRACE(document);
        QX::MemoryIBinaryChannel channel(document);
        JSON::CompactObjectReader reader(channel);
        bool read = true;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t value = 0;
            read = read && reader.Read(names[i], value) && value == i;
        }
        EXPECT_EQ(read && reader.Finish(), count == 8);
    }
}

}  // namespace
