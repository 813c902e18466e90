// The service-description entity messages (a name, a version, a description, and lists of names and of
// descriptions) in both formats: exact encodings, round trips of edge values, refused input with its
// exception, and the target left as it was by a failure. The messages are made here, in the test program,
// so every encoding that works also shows that they find the library's registrations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/Server/Communication/Messages/EntityListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessage.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using Name = ::Communication::ServiceName;
using Version = ::Communication::ServiceVersion;
using Description = ::Communication::ServiceDescription;
using NameMessage = EntityMessage<Name, Message>;
using VersionMessage = EntityMessage<Version, Message>;
using DescriptionMessage = EntityMessage<Description, Message>;
using NameListMessage = EntityListMessage<Name, Message>;
using DescriptionListMessage = EntityListMessage<Description, Message>;
using Names = NameListMessage::List;
using Descriptions = DescriptionListMessage::List;

// A target of each class that already holds a value, so that a decode must replace it and a failure must
// visibly keep it.
Factory Stale(const Message& like) {
    // Picks the target class by dynamic_cast in the order shown. Anything that is not one of the
    // first four classes falls through to a description list. The stale values ("old", 9.8.7, the
    // x/y list) differ from every value in Cases(), so a decode that changes nothing cannot pass.
    if (dynamic_cast<const NameMessage*>(&like)) return Make<NameMessage>(Name("old"));
    if (dynamic_cast<const VersionMessage*>(&like)) return Make<VersionMessage>(Version(9, 8, 7));
    if (dynamic_cast<const DescriptionMessage*>(&like)) {
        return Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7)));
    }
    // Holds two names, so that decoding an empty or a one-name list must shrink it.
    if (dynamic_cast<const NameListMessage*>(&like))
        return Make<NameListMessage>(Names{Name("x"), Name("y")});
    return Make<DescriptionListMessage>(Descriptions{Description(Name("old"), Version(9, 8, 7))});
}

const std::string Text = "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80";  // non-ASCII, 1 to 4 byte forms

// Builds the four-byte size as three zero bytes and one size byte. The result is therefore correct
// only for names shorter than 256 bytes, which Text is. For "a" it gives the same bytes as
// Hex("00000001") + "a".
std::string BinaryName(const std::string& name) {
    const std::string size = Hex("000000") + static_cast<char>(name.size());
    return size + name;
}

std::string JsonName(const std::string& name) {
    // The name is placed between the quotes without escaping. This only works for names with no
    // quote, backslash or control character. Because Text is used here, the expected JSON also
    // shows that the encoder writes non-ASCII characters as raw UTF-8.
    return "{\"service-name\":\"" + name + "\"}";
}

// One message value with its two encodings.
struct Case {
    const char* name;
    // A factory rather than a message, so that each use gets a new message and cases can be shared
    // between tests.
    Factory make;
    std::string binary;
    std::string json;
};

std::vector<Case> Cases() {
    // Each part of the version holds the largest 32-bit unsigned value. That is FFFFFFFF in binary
    // and 4294967295 in JSON.
    const Version max(4294967295u, 4294967295u, 4294967295u);
    const std::string maxBinary = Hex("FFFFFFFF FFFFFFFF FFFFFFFF");
    const std::string maxJson =
        R"({"major-version":4294967295,"minor-version":4294967295,"patch-version":4294967295})";
    const std::string v123 = R"({"major-version":1,"minor-version":2,"patch-version":3})";
    // In JSON a description nests a name object and a version object, with the name member first.
    const std::string d1 = R"({"service-name":{"service-name":"a"},"service-version":)" + v123 + "}";
    const std::string d2 = "{\"service-name\":" + JsonName(Text) + ",\"service-version\":" + maxJson + "}";
    // Matches a default Description(): an empty name and version 0.0.0. It is the third entry of
    // the description list below, where it encodes as four zero words.
    const std::string d3 = R"({"service-name":{"service-name":""},"service-version":)"
                           R"({"major-version":0,"minor-version":0,"patch-version":0}})";
    // In binary a list is a four-byte count followed by each element's own encoding, with nothing
    // between them. In JSON it is an array of the element objects. The name list, for example, is
    // count 3, then "a" with size 1, then an empty name with size 0, then Text.
    return {
        {"empty name", Make<NameMessage>(Name()), Hex("00000000"), R"({"service-name":""})"},
        {"name", Make<NameMessage>(Name("a")), Hex("00000001") + "a", R"({"service-name":"a"})"},
        {"non-ASCII name", Make<NameMessage>(Name(Text.c_str())), BinaryName(Text), JsonName(Text)},
        {"default version", Make<VersionMessage>(), Hex("00000000 00000000 00000000"),
         R"({"major-version":0,"minor-version":0,"patch-version":0})"},
        {"version", Make<VersionMessage>(Version(1, 2, 3)), Hex("00000001 00000002 00000003"), v123},
        {"largest version", Make<VersionMessage>(max), maxBinary, maxJson},
        {"description", Make<DescriptionMessage>(Description(Name("a"), Version(1, 2, 3))),
         Hex("00000001") + "a" + Hex("00000001 00000002 00000003"), d1},
        {"non-ASCII largest description", Make<DescriptionMessage>(Description(Name(Text.c_str()), max)),
         BinaryName(Text) + maxBinary, d2},
        {"empty name list", Make<NameListMessage>(Names()), Hex("00000000"), "[]"},
        {"name list", Make<NameListMessage>(Names{Name("a"), Name(), Name(Text.c_str())}),
         Hex("00000003 00000001") + "a" + Hex("00000000") + BinaryName(Text),
         "[" + JsonName("a") + "," + JsonName("") + "," + JsonName(Text) + "]"},
        {"empty description list", Make<DescriptionListMessage>(Descriptions()), Hex("00000000"), "[]"},
        {"description list",
         Make<DescriptionListMessage>(Descriptions{Description(Name("a"), Version(1, 2, 3)),
                                                   Description(Name(Text.c_str()), max), Description()}),
         Hex("00000003 00000001") + "a" + Hex("00000001 00000002 00000003") + BinaryName(Text) + maxBinary +
             Hex("00000000 00000000 00000000 00000000"),
         "[" + d1 + "," + d2 + "," + d3 + "]"},
    };
}

}  // namespace

TEST(EntityMessageTest, ContentTypes) {
    struct Expected {
        std::unique_ptr<Message> message;
        const char* typeName;
    };
    const Expected cases[] = {
        {std::make_unique<NameMessage>(), "service-name"},
        {std::make_unique<DescriptionMessage>(), "service-description"},
        {std::make_unique<VersionMessage>(), "service-version"},
        {std::make_unique<NameListMessage>(), "service-name-list"},
        {std::make_unique<DescriptionListMessage>(), "service-description-list"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.typeName);
        // The JSON and binary content types share one prefix per class and differ only in the
        // "+binary" or "+json" suffix.
        const std::string prefix = std::string("application/vnd.kolvenmark.varnhold.") + c.typeName;
        EXPECT_EQ(Binary().GetContentType(*c.message).ToStdString(), prefix + "+binary");
        EXPECT_EQ(Json().GetContentType(*c.message).ToStdString(), prefix + "+json");
    }
}

// Every decode goes into a target holding another value: the empty name and the empty lists must replace
// what was there, not be skipped.
TEST(EntityMessageTest, EncodesExactlyAndRoundTripsInBothFormats) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each factory call gives a new message, so the encode checks and the two decodes below
        // never share an object.
        const auto message = c.make();
        EXPECT_EQ(Encode(Binary(), *message), c.binary);
        EXPECT_EQ(Encode(Json(), *message), c.json);
        // Stale returns a factory, and calling it gives a target that holds a different value.
        // Decoding must replace that value entirely.
        auto fromBinary = Stale(*message)();
        Decode(Binary(), c.binary, *fromBinary);
        EXPECT_TRUE(Same(*fromBinary, *message));
        auto fromJson = Stale(*message)();
        Decode(Json(), c.json, *fromJson);
        EXPECT_TRUE(Same(*fromJson, *message));
    }
}

TEST(EntityMessageTest, JsonLayoutMemberOrderEscapesAndExtraMembersDoNotMatter) {
    struct Lenient {
        const char* document;
        Factory expected;
    };
    const Lenient cases[] = {
        {R"( { "extra" : [1, {}], "service-name" : "b" } )", Make<NameMessage>(Name("b"))},
        {R"({"service-name":"h\u00e9\ud83d\ude00"})", Make<NameMessage>(Name("h\xC3\xA9\xF0\x9F\x98\x80"))},
        {R"({"patch-version":3,"minor-version":2,"major-version":1,"build":"x"})",
         Make<VersionMessage>(Version(1, 2, 3))},
        {R"({"service-version":{"patch-version":3,"minor-version":2,"major-version":1,"x":null},)"
         R"("service-name":{"x":true,"service-name":"a"},"x":1})",
         Make<DescriptionMessage>(Description(Name("a"), Version(1, 2, 3)))},
        {R"([ {"service-name":"a","x":0} ])", Make<NameListMessage>(Names{Name("a")})},
    };
    for (const Lenient& c : cases) {
        SCOPED_TRACE(c.document);
        const auto expected = c.expected();
        // The target starts stale, so the decoder cannot pass by leaving the value in place.
        auto target = Stale(*expected)();
        Decode(Json(), c.document, *target);
        EXPECT_TRUE(Same(*target, *expected));
    }
}

TEST(EntityMessageTest, JsonDecodersRefuseBadDocumentsAndChangeNothing) {
    const char* entity = "Failed to decode entity message.";
    const char* list = "Failed to decode entity list message.";
    const char* nullReference = "Null reference.";
    const std::string v123 = R"({"major-version":1,"minor-version":2,"patch-version":3})";
    const std::string d = R"({"service-name":{"service-name":"a"},"service-version":)" + v123 + "}";
    struct Bad {
        const char* name;
        Factory target;
        std::string document;
        const char* text;  // nullptr: the control, which must succeed
    };
    // Two kinds of failure are expected. MessageCodecException, with the entity or list text,
    // covers bad syntax, missing or duplicate members, and numbers that are negative, fractional,
    // quoted or 2^32 and above. NullReferenceException covers a root or nested value that must be
    // an object but is another JSON kind. A list whose element lacks its member gets the list
    // text, while a list element of the wrong kind gets the null-reference one.
    const Bad cases[] = {
        {"control", Make<VersionMessage>(Version(9, 8, 7)), v123, nullptr},
        {"not JSON", Make<NameMessage>(Name("old")), R"({"service-name":)", entity},
        {"empty document", Make<NameMessage>(Name("old")), "", entity},
        {"trailing text", Make<NameMessage>(Name("old")), R"({"service-name":"a"} x)", entity},
        {"missing member", Make<NameMessage>(Name("old")), "{}", entity},
        {"name not a string", Make<NameMessage>(Name("old")), R"({"service-name":5})", entity},
        {"duplicate member", Make<NameMessage>(Name("old")), R"({"service-name":"a","service-name":"b"})",
         entity},
        {"version without patch", Make<VersionMessage>(Version(9, 8, 7)),
         R"({"major-version":1,"minor-version":2})", entity},
        {"version negative", Make<VersionMessage>(Version(9, 8, 7)),
         R"({"major-version":-1,"minor-version":2,"patch-version":3})", entity},
        {"version above 32 bits", Make<VersionMessage>(Version(9, 8, 7)),
         R"({"major-version":1,"minor-version":4294967296,"patch-version":3})", entity},
        {"version fraction", Make<VersionMessage>(Version(9, 8, 7)),
         R"({"major-version":1,"minor-version":2,"patch-version":3.5})", entity},
        {"version as string", Make<VersionMessage>(Version(9, 8, 7)),
         R"({"major-version":"1","minor-version":2,"patch-version":3})", entity},
        {"description without version", Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7))),
         R"({"service-name":{"service-name":"a"}})", entity},
        {"description name without member",
         Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7))),
         R"({"service-name":{},"service-version":)" + v123 + "}", entity},
        {"description with bad version", Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7))),
         R"({"service-name":{"service-name":"a"},"service-version":{"major-version":1}})", entity},
        {"description name a plain string",
         Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7))),
         R"({"service-name":"a","service-version":)" + v123 + "}", nullReference},
        {"description version an array", Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7))),
         R"({"service-name":{"service-name":"a"},"service-version":[1,2,3]})", nullReference},
        {"array for a name", Make<NameMessage>(Name("old")), R"([{"service-name":"a"}])", nullReference},
        {"array for a version", Make<VersionMessage>(Version(9, 8, 7)), "[" + v123 + "]", nullReference},
        {"string for a name", Make<NameMessage>(Name("old")), R"("a")", nullReference},
        {"null for a description", Make<DescriptionMessage>(Description(Name("old"), Version(9, 8, 7))),
         "null", nullReference},
        {"list not JSON", Make<NameListMessage>(Names{Name("x")}), "[", list},
        {"object for a list", Make<NameListMessage>(Names{Name("x")}), R"({"service-name":"a"})",
         nullReference},
        {"object for a description list", Make<DescriptionListMessage>(Descriptions{Description()}), d,
         nullReference},
        {"list element not an object", Make<NameListMessage>(Names{Name("x")}),
         R"([{"service-name":"a"},"b"])", nullReference},
        {"third entry without member", Make<NameListMessage>(Names{Name("x"), Name("y")}),
         R"([{"service-name":"a"},{"service-name":"b"},{"name":"c"}])", list},
        {"third description bad", Make<DescriptionListMessage>(Descriptions{Description()}),
         "[" + d + "," + d + R"(,{"service-name":{"service-name":"c"}}])", list},
        {"third description not an object", Make<DescriptionListMessage>(Descriptions{Description()}),
         "[" + d + "," + d + ",[]]", nullReference},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = c.target();
        // Catch runs the decode and records the exception's name, message, code and cause. A
        // decode that throws nothing leaves raised false.
        const Failure failure = Catch([&] { Decode(Json(), c.document, *target); });
        // Only the control reaches this branch. It must not throw, and it must replace 9.8.7 with
        // 1.2.3.
        if (c.text == nullptr) {
            EXPECT_FALSE(failure.raised) << failure.message;
            EXPECT_TRUE(Same(*target, VersionMessage(Version(1, 2, 3))));
            continue;
        }
        EXPECT_EQ(failure.message, c.text);
        // Compares pointers, not text. This works because every null-reference case uses this same
        // variable.
        if (c.text == nullReference) {
            EXPECT_EQ(failure.name, "NullReferenceException");
            EXPECT_EQ(failure.code, -50);
        } else {
            EXPECT_EQ(failure.name, "MessageCodecException");
            EXPECT_EQ(failure.code, -7003);
            EXPECT_FALSE(failure.cause.empty()) << "the JSON library's exception is the cause";
        }
        // c.target() makes a new object with the original value to compare against, because the
        // target itself may have changed.
        EXPECT_TRUE(Same(*target, *c.target()));
    }
}

TEST(EntityMessageTest, EveryTruncatedBinaryEncodingFailsAndChangesNothing) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The stale factory is built once. It is then called for each cut, giving both a new
        // target and a new value to compare with.
        const auto stale = Stale(*c.make());
        // Tries every proper prefix of the encoding, from empty up to one byte short. For the
        // "name" case (5 bytes) that means cuts 0 to 4, and each must fail.
        for (std::size_t cut = 0; cut < c.binary.size(); ++cut) {
            const auto target = stale();
            const Failure failure =
                Catch([&] { Decode(Binary(), std::string_view(c.binary).substr(0, cut), *target); });
            EXPECT_EQ(failure.name, "IOException") << "cut at " << cut;
            EXPECT_EQ(failure.code, -7003) << "cut at " << cut;
            EXPECT_TRUE(Same(*target, *stale())) << "cut at " << cut;
        }
    }
}

TEST(EntityMessageTest, BinaryListWhoseThirdEntryIsCutKeepsThePreviousList) {
    NameListMessage names(Names{Name("x"), Name("y")});
    // The count says 3, but the third name's size is 5 and only two bytes follow. The decoder
    // fails after reading two complete names.
    const std::string cutNames =
        Hex("00000003 00000001") + "a" + Hex("00000001") + "b" + Hex("00000005") + "cd";
    EXPECT_EQ(Catch([&] { Decode(Binary(), cutNames, names); }).name, "IOException");
    // Those two names must not be stored: the list must still be x, y.
    EXPECT_EQ(names.GetValue(), (Names{Name("x"), Name("y")}));

    const Descriptions before{Description(Name("old"), Version(9, 8, 7))};
    DescriptionListMessage descriptions(before);
    const std::string entry = Hex("00000001") + "a" + Hex("00000001 00000002 00000003");
    // Two complete descriptions, then a third whose name "c" is followed by one version word out
    // of three.
    const std::string cutDescriptions =
        Hex("00000003") + entry + entry + Hex("00000001") + "c" + Hex("00000001");
    EXPECT_EQ(Catch([&] { Decode(Binary(), cutDescriptions, descriptions); }).name, "IOException");
    EXPECT_EQ(descriptions.GetValue(), before);
}

// The count is not trusted: the decoder must run out of input rather than make room for the count.
TEST(EntityMessageTest, HostileBinaryCountsFailAtTheEndOfInput) {
    // FFFFFFFF and FFFFFFFE are near the top of the unsigned 32-bit range. 80000000 has only its
    // top bit set. Each count is followed by far less input than it claims.
    for (const char* count : {"FFFFFFFF", "FFFFFFFE", "80000000"}) {
        SCOPED_TRACE(count);
        NameListMessage names(Names{Name("x")});
        Failure failure = Catch([&] { Decode(Binary(), Hex(std::string(count) + "00000001 61"), names); });
        EXPECT_EQ(failure.name, "IOException");
        EXPECT_EQ(failure.code, -7003);
        EXPECT_EQ(names.GetValue(), (Names{Name("x")}));

        DescriptionListMessage descriptions(Descriptions{Description()});
        failure =
            Catch([&] { Decode(Binary(), Hex(std::string(count) + "00000000 00000001"), descriptions); });
        EXPECT_EQ(failure.name, "IOException");
        EXPECT_EQ(failure.code, -7003);
        EXPECT_EQ(descriptions.GetValue(), (Descriptions{Description()}));

        // A name's own byte count is hostile too.
        NameMessage name(Name("old"));
        // Only two bytes follow the name's size, so the read must fail and the name must stay
        // "old".
        failure = Catch([&] { Decode(Binary(), Hex(std::string(count) + "61 62"), name); });
        EXPECT_EQ(failure.name, "IOException");
        EXPECT_EQ(name.GetValue(), Name("old"));
    }
}
