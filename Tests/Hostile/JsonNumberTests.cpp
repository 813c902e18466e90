// Numbers at and beyond the edges of every integer range in every numeric JSON member of every class: a
// number is accepted exactly when its member's type holds it, and then stored as it is (the JSON layer
// reads "-0" as the integer 0); any other number is refused and the target keeps what it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostileTestSupport.h"

using namespace HostileTest;

namespace {

struct Number {
    const char* text;
    // The number as the encoder writes it back.
    const char* written;
    bool fits32;
    bool fits64;
};

const Number Numbers[] = {
    {"0", "0", true, true},
    {"-0", "0", true, true},
    {"2147483647", "2147483647", true, true},
    {"2147483648", "2147483648", true, true},
    {"4294967295", "4294967295", true, true},
    {"4294967296", "", false, true},
    {"9223372036854775807", "", false, true},
    {"9223372036854775808", "", false, true},
    {"18446744073709551615", "", false, true},
    {"18446744073709551616", "", false, false},
    {"-1", "", false, false},
    {"-2147483648", "", false, false},
    {"-9223372036854775808", "", false, false},
    {"1e999", "", false, false},
    {"-1e999", "", false, false},
    {"1.0", "", false, false},
    {"0.0", "", false, false},
    {"-0.0", "", false, false},
    {"1e2", "", false, false},
    {"4294967295.0", "", false, false},
};

// A numeric member of a class: the document with '#' in place of the number, written as the encoder writes
// it, and whether the member is 64 bits wide.
struct Member {
    const char* typeName;
    const char* member;
    std::string document;
    bool wide;
};

std::string Container(const char* name, const std::string& data) {
    return std::string(R"({"data-content-type":"application/vnd.kolvenmark.varnhold.generic-service-1.0.)") +
           name + R"(+json","data":)" + data + "}";
}

std::vector<Member> Members() {
    const char* const versions[][2] = {
        {"major-version", R"({"major-version":#,"minor-version":0,"patch-version":0})"},
        {"minor-version", R"({"major-version":0,"minor-version":#,"patch-version":0})"},
        {"patch-version", R"({"major-version":0,"minor-version":0,"patch-version":#})"},
    };
    std::vector<Member> members = {
        {"unsigned-integer-32", "value", R"({"value":#})", false},
        {"unsigned-integer-64", "value", R"({"value":#})", true},
        {"error", "error-code", R"({"error-message":"x","error-code":#})", false},
        {"generic-service-1.0.detailed-error-1.0", "error-code",
         Container("detailed-error-1.0", R"({"error-message":"","error-code":#})"), false},
    };
    for (const auto& version : versions) {
        const std::string description =
            std::string(R"({"service-name":{"service-name":"a"},"service-version":)") + version[1] + "}";
        members.push_back({"service-version", version[0], version[1], false});
        members.push_back({"service-description", version[0], description, false});
        members.push_back({"service-description-list", version[0], "[" + description + "]", false});
        members.push_back({"generic-service-1.0.service-version-1.0", version[0],
                           Container("service-version-1.0", version[1]), false});
    }
    return members;
}

std::string Fill(const std::string& document, const char* number) {
    std::string filled = document;
    filled.replace(filled.find('#'), 1, number);
    return filled;
}

}  // namespace

TEST(JsonNumberTest, NumbersAreAcceptedExactlyWhenTheyFit) {
    const std::vector<Member> members = Members();
    ASSERT_EQ(members.size(), 16u);
    for (const Member& member : members) {
        const Pair* pair = FindPair(WireFormat::Json, std::string("application/vnd.kolvenmark.varnhold.") +
                                                          member.typeName + "+json");
        ASSERT_NE(pair, nullptr) << member.typeName;
        for (const Number& number : Numbers) {
            const std::string document = Fill(member.document, number.text);
            SCOPED_TRACE(document);
            const bool fits = member.wide ? number.fits64 : number.fits32;

            const auto fresh = pair->makeTarget();
            const Outcome outcome = TryDecode(*pair, document, *fresh);
            EXPECT_EQ(outcome.decoded, fits) << outcome.Summary();
            if (fits) {
                const char* written = *number.written != '\0' ? number.written : number.text;
                EXPECT_EQ(Encode(pair->Codec(), *fresh), Fill(member.document, written));
                continue;
            }
            EXPECT_EQ(outcome.name, "MessageCodecException") << outcome.message;
            EXPECT_EQ(Encode(pair->Codec(), *fresh), Encode(pair->Codec(), *pair->makeTarget()));
            // A value stored in spite of the refusal would have to equal both the blank and the sample.
            const auto filled = pair->makeSample();
            EXPECT_FALSE(TryDecode(*pair, document, *filled).decoded);
            EXPECT_EQ(Encode(pair->Codec(), *filled), SampleEncoding(*pair));
        }
    }
}
