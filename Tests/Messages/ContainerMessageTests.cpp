// The JSON data container messages: the envelope {"data-content-type":...,"data":...} that the container
// extension bases write and check, the flag and service-version containers, and the detailed error with
// its optional details and their shared payload tree. Exact texts, refused documents with their exception,
// and the target left as it was by a failure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerMessageEncoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageEncoderContext.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;

namespace {

using Version = ::Communication::ServiceVersion;
using Tree = QX::Ref<JSON::Value, QX::Counter>;

// The expected JSON content types of the three container messages. The tests compare them with
// what the JSON codec and GetDataContentType answer, and use them to build expected envelopes
// through Container.
const std::string BooleanType = "application/vnd.kolvenmark.varnhold.generic-service-1.0.boolean-1.0+json";
const std::string VersionType =
    "application/vnd.kolvenmark.varnhold.generic-service-1.0.service-version-1.0+json";
const std::string ErrorType =
    "application/vnd.kolvenmark.varnhold.generic-service-1.0.detailed-error-1.0+json";

// Builds the envelope text exactly as the encoder is expected to write it: data-content-type
// first, data second, no spaces. `data` is pasted in as raw JSON, so callers can pass "true", an
// object text or even an unfinished document. Example: Container(BooleanType, "true") gives
// {"data-content-type":"<BooleanType>","data":true}.
std::string Container(const std::string& type, const std::string& data) {
    return "{\"data-content-type\":\"" + type + "\",\"data\":" + data + "}";
}

// A message class of the test program with no extensions at all.
class UnregisteredMessage final : public Message {};

// Turns JSON text into a value tree, used as error-detail payloads and as inputs that later must
// come back unchanged.
Tree ParseTree(std::string_view text) {
    return JSON::JDOMParser().Parse(text);
}

// The tree as the JSON writer writes it; "<none>" for a null reference.
std::string TreeText(const Tree& tree) {
    // A null Tree means details without a payload; the marker keeps the writer away from a null
    // reference and keeps "no payload" apart from a JSON null, which is written as "null".
    if (tree.IsNull()) {
        return "<none>";
    }
    // Writes into memory so the text can be read back with ToString; the tests compare it with
    // compact texts such as {"a":1}.
    QX::MemoryOBinaryChannel output;
    JSON::SAJWriter writer(output, false, 0);
    writer.Write(tree);
    return output.ToString();
}

// Everything an error message holds, as one comparable text: code|text[|message|reason|type|data].
std::string Describe(const JsonDetailedErrorMessage& error) {
    std::string text = std::to_string(error.GetErrorCode()) + "|" + error.GetErrorMessage().ToStdString();
    if (error.HasDetails()) {
        // GetDetails throws IllegalReferenceException when there are no details, so the HasDetails
        // check must come first.
        const JsonDetailedErrorMessage::Details& details = error.GetDetails();
        text += "|" + details.message.ToStdString() + "|" + details.reason.ToStdString() + "|" +
                details.dataContentType.ToStdString() + "|" + TreeText(details.data);
    }
    return text;
}

// Wraps the four C strings in UniStrings in the order the Details constructor takes them: message,
// reason, data content type, payload.
JsonDetailedErrorMessage::Details MakeDetails(const char* message, const char* reason, const char* type,
                                              const Tree& data) {
    return JsonDetailedErrorMessage::Details(QX::UniString(message), QX::UniString(reason),
                                             QX::UniString(type), data);
}

// A target that holds a text, a code and details with a payload, so that failures must visibly keep them.
JsonDetailedErrorMessage StaleError(const Tree& data) {
    // Code 9 and the "old" texts differ from every value the decode cases write, so any change
    // made by a decode shows in Describe. The payload is shared with the caller, who can then
    // check its reference count and identity.
    return JsonDetailedErrorMessage(9, QX::UniString("old"),
                                    MakeDetails("old detail", "OldReason", "application/x-old+json", data));
}

// An encoder of the test program whose payload is whatever `write` writes.
class PayloadEncoder final : public JsonDataContainerMessageEncoderExtension {
public:
    // The callback is taken by value and moved into the member, so each case's lambda is stored
    // once per encoder.
    explicit PayloadEncoder(std::function<void(JSON::SAJWriter&)> write) : write_(std::move(write)) {}
    // The message argument is unused here; the base encoder writes the envelope around the
    // payload, taking the data content type from the message it is given.
    void EncodeData(JsonMessageEncoderContext& context, const Message&) const override {
        write_(context.GetWriter());
    }

private:
    // Called once per Encode, between the envelope's "data" member name and its closing brace, as
    // the expected outputs below show.
    std::function<void(JSON::SAJWriter&)> write_;
};

}  // namespace

// Each container message has only a JSON form: the JSON codec answers its content type, and the
// binary codec refuses to encode it with code -7003 and a text naming the dynamic class.
TEST(JsonDataContainerTest, ContentTypesAndNoBinaryForm) {
    struct Expected {
        // Held through a base-class pointer because the cases are different classes;
        // typeid(*c.message) then yields the dynamic class, whose name appears in the expected
        // failure text.
        std::unique_ptr<Message> message;
        std::string type;
    };
    const Expected cases[] = {
        {std::make_unique<JsonDataContainerBooleanMessage>(true), BooleanType},
        {std::make_unique<JsonDataContainerServiceVersionMessage>(Version(1, 2, 3)), VersionType},
        {std::make_unique<JsonDetailedErrorMessage>(5, QX::UniString("x")), ErrorType},
    };
    for (const Expected& c : cases) {
        // The loop body is shared by all cases, so each failure is labelled with the content type
        // of its case.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Json().GetContentType(*c.message).ToStdString(), c.type);
        // No message has a binary encoder, so this call must throw; Catch records the exception's
        // name, message and code for the checks below.
        const Failure failure = Catch([&] { Encode(Binary(), *c.message); });
        EXPECT_EQ(failure.name, "MessageCodecException");
        // type_info::name() is implementation-defined, so the expected text is built at run time
        // instead of written out.
        EXPECT_EQ(failure.message, std::string("Failed to encode message: '") + typeid(*c.message).name() +
                                       "': message encoder extension is not found.");
        EXPECT_EQ(failure.code, -7003);
    }
}

// Decodes go into a target holding another value, so a decoder that skips the store is caught.
TEST(JsonDataContainerTest, FlagAndVersionEncodeExactlyAndRoundTrip) {
    struct Case {
        const char* name;
        Factory make;
        Factory stale;
        std::string json;
    };
    // Covers both flag values, an ordinary version, the default version of all zeros, and
    // 4294967295 in every part, the top of the unsigned 32-bit range, which must be written in
    // full as a plain number.
    const Case cases[] = {
        {"true", Make<JsonDataContainerBooleanMessage>(true), Make<JsonDataContainerBooleanMessage>(false),
         Container(BooleanType, "true")},
        {"false", Make<JsonDataContainerBooleanMessage>(false), Make<JsonDataContainerBooleanMessage>(true),
         Container(BooleanType, "false")},
        {"2.1.0", Make<JsonDataContainerServiceVersionMessage>(Version(2, 1, 0)),
         Make<JsonDataContainerServiceVersionMessage>(Version(9, 8, 7)),
         Container(VersionType, R"({"major-version":2,"minor-version":1,"patch-version":0})")},
        {"default version", Make<JsonDataContainerServiceVersionMessage>(),
         Make<JsonDataContainerServiceVersionMessage>(Version(9, 8, 7)),
         Container(VersionType, R"({"major-version":0,"minor-version":0,"patch-version":0})")},
        {"largest version",
         Make<JsonDataContainerServiceVersionMessage>(Version(4294967295u, 4294967295u, 4294967295u)),
         Make<JsonDataContainerServiceVersionMessage>(Version(9, 8, 7)),
         Container(VersionType,
                   R"({"major-version":4294967295,"minor-version":4294967295,"patch-version":4294967295})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = c.make();
        // Compared byte for byte, so the member order major, minor, patch and the absence of
        // spaces are part of the contract.
        EXPECT_EQ(Encode(Json(), *message), c.json);
        // A default target would already hold 0.0.0, so a decoder that stored nothing would pass
        // the "default version" case; the stale 9.8.7 or the opposite flag exposes it.
        const auto decoded = c.stale();
        Decode(Json(), c.json, *decoded);
        // Same compares the decoded target with the message that was encoded.
        EXPECT_TRUE(Same(*decoded, *message));
    }
}

// Every refused document fails as MessageCodecException "Failed to decode message." with code
// -7003 and a cause, and leaves the target equal to a freshly built one.
TEST(JsonDataContainerTest, EnvelopeChecksRefuseDocumentsAndChangeNothing) {
    const std::string version = R"({"major-version":1,"minor-version":2,"patch-version":3})";
    // The cause given when the root is not an object; array, string, number, true and false roots
    // all produce it below.
    const char* objectExpected = "Failed to parse json data container: object expected.";
    const std::string booleanForVersion =
        "Failed to parse json data container: invalid data content type found: '" + BooleanType +
        "' expected: '" + VersionType + "'.";
    // Differs from VersionType only in the letter case of the service-version part, so a match
    // would mean the type comparison ignores case.
    const std::string upperCaseType =
        "application/vnd.kolvenmark.varnhold.generic-service-1.0.SERVICE-VERSION-1.0+json";
    const std::string upperCaseRefused =
        "Failed to parse json data container: invalid data content type found: '" + upperCaseType +
        "' expected: '" + VersionType + "'.";
    // Factories rather than messages: each case builds one target to decode into and another to
    // compare against, so the expected state never comes from the decoded object itself.
    const auto flag = Make<JsonDataContainerBooleanMessage>(true);
    const auto versioned = Make<JsonDataContainerServiceVersionMessage>(Version(9, 8, 7));
    struct Bad {
        const char* name;
        Factory target;
        std::string document;
        std::string cause;  // empty: any cause will do
    };
    // Cases with an empty cause fail in the JSON library, whose wording is not pinned; the others
    // are the container's own checks, with exact texts.
    const Bad cases[] = {
        {"array root", flag, "[" + Container(BooleanType, "false") + "]", objectExpected},
        {"string root", flag, R"("data")", objectExpected},
        {"number root", versioned, "7", objectExpected},
        {"true root", flag, "true", objectExpected},
        {"false root", versioned, "false", objectExpected},
        // The flag payload would be refused too if it were looked at: the content type is checked first.
        {"flag container to the version decoder", versioned, Container(BooleanType, "true"),
         booleanForVersion},
        {"content type in other letter case", versioned, Container(upperCaseType, version), upperCaseRefused},
        {"missing data", versioned, "{\"data-content-type\":\"" + VersionType + "\"}", ""},
        {"missing data content type", versioned, "{\"data\":" + version + "}", ""},
        {"data content type not a string", flag, R"({"data-content-type":1,"data":false})", ""},
        {"duplicate data", flag,
         "{\"data-content-type\":\"" + BooleanType + "\",\"data\":false,\"data\":false}", ""},
        {"not JSON", flag, "{\"data-content-type\":\"" + BooleanType + "\",\"data\":", ""},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case, so a change left by an earlier case cannot hide or fake one
        // in a later case.
        const auto target = c.target();
        const Failure failure = Catch([&] { Decode(Json(), c.document, *target); });
        EXPECT_EQ(failure.name, "MessageCodecException");
        EXPECT_EQ(failure.message, "Failed to decode message.");
        EXPECT_EQ(failure.code, -7003);
        // An empty expected cause accepts any cause as long as there is one.
        if (c.cause.empty()) {
            EXPECT_FALSE(failure.cause.empty()) << "the JSON library's exception is the cause";
        } else {
            EXPECT_EQ(failure.cause, c.cause);
        }
        // c.target() builds a new message holding the same value, so this shows the failed decode
        // kept the flag true or the version 9.8.7.
        EXPECT_TRUE(Same(*target, *c.target()));
    }
}

// The envelope is read by member name: leading and inner whitespace, member order and unknown
// members at any depth do not change what is decoded.
TEST(JsonDataContainerTest, EnvelopeMemberOrderAndExtraMembersDoNotMatter) {
    JsonDataContainerBooleanMessage flag(true);
    // The "data": true nested in the unknown "extra" member would leave the flag true if it were
    // read; the expected false shows only the top-level "data" counts.
    Decode(Json(),
           R"( {"extra": {"data": true}, "data": false, "data-content-type": ")" + BooleanType + "\" }",
           flag);
    EXPECT_FALSE(flag.GetValue());
    JsonDataContainerServiceVersionMessage version(Version(9, 8, 7));
    // The version payload lists its members in reverse and carries an extra "x"; decoding to 1.2.3
    // shows each part is looked up by name.
    Decode(Json(),
           R"({"data":{"patch-version":3,"x":[],"minor-version":2,"major-version":1},"data-content-type":")" +
               VersionType + "\",\"other\":null}",
           version);
    EXPECT_EQ(version.GetValue(), Version(1, 2, 3));
}

TEST(JsonDataContainerTest, PayloadsOfTheWrongKindAreRefused) {
    const auto flag = Make<JsonDataContainerBooleanMessage>(true);
    const auto versioned = Make<JsonDataContainerServiceVersionMessage>(Version(9, 8, 7));
    // A flag or version payload of the wrong JSON kind fails as a NullReferenceException, not a
    // codec exception. A version object with a missing, negative, or too-large part fails as a
    // MessageCodecException; 4294967296 is one more than the largest part encoded in the
    // round-trip test.
    const RefusedJson cases[] = {
        {"flag a number", flag, Container(BooleanType, "1"), "NullReferenceException", "Null reference."},
        {"flag a string", flag, Container(BooleanType, R"("x")"), "NullReferenceException",
         "Null reference."},
        {"flag an object", flag, Container(BooleanType, "{}"), "NullReferenceException", "Null reference."},
        {"flag null", flag, Container(BooleanType, "null"), "NullReferenceException", "Null reference."},
        {"version an array", versioned, Container(VersionType, "[2,1,0]"), "NullReferenceException",
         "Null reference."},
        {"version a string", versioned, Container(VersionType, R"("2.1.0")"), "NullReferenceException",
         "Null reference."},
        {"version without patch", versioned,
         Container(VersionType, R"({"major-version":2,"minor-version":1})"), "MessageCodecException",
         "Failed to decode message."},
        {"version negative", versioned,
         Container(VersionType, R"({"major-version":2,"minor-version":-1,"patch-version":0})"),
         "MessageCodecException", "Failed to decode message."},
        {"version above 32 bits", versioned,
         Container(VersionType, R"({"major-version":4294967296,"minor-version":1,"patch-version":0})"),
         "MessageCodecException", "Failed to decode message."},
    };
    ExpectJsonRefusals(cases);
}

// GetDataContentType returns the message's JSON content type, or an empty text when there is none.
// A class with no extensions and a binary-only message both give "".
TEST(JsonDataContainerTest, DataContentTypeIsTheMessagesOwnJsonContentType) {
    struct Expected {
        const char* name;
        std::unique_ptr<Message> message;
        std::string type;
    };
    // The plain boolean message is not a container, yet its JSON content type is still returned;
    // the lookup goes by the JSON content type alone.
    const Expected cases[] = {
        {"no extensions", std::make_unique<UnregisteredMessage>(), ""},
        {"binary only", std::make_unique<TimeMessage>(), ""},
        {"plain JSON message", std::make_unique<BooleanMessage>(),
         "application/vnd.kolvenmark.varnhold.boolean+json"},
        {"flag container", std::make_unique<JsonDataContainerBooleanMessage>(), BooleanType},
        {"detailed error", std::make_unique<JsonDetailedErrorMessage>(), ErrorType},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonDataContainerMessageEncoderExtension::GetDataContentType(*c.message).ToStdString(),
                  c.type);
    }
}

// A payload writer that does not write exactly one value fails as an encoding of the container, with the
// JSON writer's complaint as the cause.
TEST(JsonDataContainerTest, EnvelopeEncoderWritesOnePayloadValue) {
    // These messages only supply the data content type for the envelope: empty for the
    // unregistered class, BooleanType for the flag.
    const UnregisteredMessage unregistered;
    const JsonDataContainerBooleanMessage flag(true);
    struct Case {
        const char* name;
        const Message* message;
        std::function<void(JSON::SAJWriter&)> write;
        std::string json;  // empty: the encoding fails
    };
    // One value succeeds even with an empty content type, and an empty array also counts as one
    // value. Writing nothing, writing two values, or leaving an array open all fail.
    const Case cases[] = {
        {"one value", &unregistered, [](JSON::SAJWriter& w) { w.Write(7u); },
         R"({"data-content-type":"","data":7})"},
        {"the message's own type", &flag,
         [](JSON::SAJWriter& w) {
             w.WriteStartArray();
             w.WriteEndArray();
         },
         Container(BooleanType, "[]")},
        {"no value", &flag, [](JSON::SAJWriter&) {}, ""},
        {"two values", &flag,
         [](JSON::SAJWriter& w) {
             w.Write(true);
             w.Write(false);
         },
         ""},
        {"an unfinished array", &flag, [](JSON::SAJWriter& w) { w.WriteStartArray(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PayloadEncoder encoder(c.write);
        QX::MemoryOBinaryChannel output;
        // Catch also records whether anything was thrown. Successful cases check that nothing was,
        // and print the text of any unexpected exception.
        const Failure failure = Catch([&] { encoder.Encode(output, *c.message); });
        if (c.json.empty()) {
            EXPECT_EQ(failure.name, "MessageCodecException");
            EXPECT_EQ(failure.message, "Failed to encode message.");
            EXPECT_EQ(failure.code, -7003);
            EXPECT_FALSE(failure.cause.empty()) << "the JSON writer's exception is the cause";
        } else {
            EXPECT_FALSE(failure.raised) << failure.message;
            // The output is compared in full, so the envelope must add nothing around the single
            // payload value.
            EXPECT_EQ(output.ToString(), c.json);
        }
    }
}

// Each case is encoded to its exact text, then decoded into a default message and compared through
// Describe, so anything dropped along the way shows up.
TEST(JsonDetailedErrorTest, EncodesExactlyAndDecodesIntoAFreshMessage) {
    const Tree object = ParseTree(R"({"a":1})");
    struct Case {
        const char* name;
        JsonDetailedErrorMessage message;
        std::string json;
        std::string decoded;  // Describe() of the decoded message
    };
    const Case cases[] = {
        {"defaults", JsonDetailedErrorMessage(),
         Container(ErrorType, R"({"error-message":"","error-code":0})"), "0|"},
        {"no details", JsonDetailedErrorMessage(4294967295u, QX::UniString("Not \"found\".")),
         Container(ErrorType, R"({"error-message":"Not \"found\".","error-code":4294967295})"),
         "4294967295|Not \"found\"."},
        {"details without payload",
         JsonDetailedErrorMessage(5, QX::UniString(), MakeDetails("", "GenericError", "", Tree())),
         Container(ErrorType, R"({"error-message":"","error-code":5,)"
                              R"("details":{"message":"","reason":"GenericError"}})"),
         "5|||GenericError||<none>"},
        {"payload without content type",
         JsonDetailedErrorMessage(6, QX::UniString("e"), MakeDetails("m", "r", "", object)),
         Container(ErrorType,
                   R"({"error-message":"e","error-code":6,"details":{"message":"m","reason":"r"}})"),
         "6|e|m|r||<none>"},
        {"content type without payload",
         JsonDetailedErrorMessage(7, QX::UniString("e"),
                                  MakeDetails("m", "r", "application/x-test+json", Tree())),
         Container(ErrorType,
                   R"({"error-message":"e","error-code":7,"details":{"message":"m","reason":"r"}})"),
         "7|e|m|r||<none>"},
        {"payload with content type",
         JsonDetailedErrorMessage(8, QX::UniString("e"),
                                  MakeDetails("m", "r", "application/x-test+json", object)),
         Container(ErrorType, R"({"error-message":"e","error-code":8,"details":{"message":"m","reason":"r",)"
                              R"("data-content-type":"application/x-test+json","data":{"a":1}}})"),
         R"(8|e|m|r|application/x-test+json|{"a":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(Json(), c.message), c.json);
        // A new default message for each case, so nothing from an earlier case can leak into
        // Describe.
        JsonDetailedErrorMessage decoded;
        Decode(Json(), c.json, decoded);
        EXPECT_EQ(Describe(decoded), c.decoded);
    }
}

// Payloads of every JSON kind, including top-level scalars, null and 18446744073709551615 (the
// largest unsigned 64-bit integer), must be written and read back as the same compact text.
TEST(JsonDetailedErrorTest, PayloadTreesOfEveryKindTravelUnchanged) {
    const char* trees[] = {
        R"({"a":[1,-2,0.5,null],"b":{"c":"x\"y"},"d":true,"e":{}})",
        R"([1,"two",false,[],{"n":null}])",
        R"("text")",
        "-12",
        "18446744073709551615",
        "0.5",
        "true",
        "false",
        "null",
    };
    for (const char* text : trees) {
        SCOPED_TRACE(text);
        const Tree tree = ParseTree(text);
        const JsonDetailedErrorMessage message(1, QX::UniString("e"),
                                               MakeDetails("m", "r", "application/x-test+json", tree));
        // The payload text is pasted into the expected document unchanged, so the writer must
        // reproduce each tree exactly as given, including the escaped quote and 0.5.
        const std::string json = Encode(Json(), message);
        EXPECT_EQ(json,
                  Container(ErrorType, R"({"error-message":"e","error-code":1,"details":{"message":"m",)"
                                       R"("reason":"r","data-content-type":"application/x-test+json",)"
                                       R"("data":)" +
                                           std::string(text) + "}}"));
        JsonDetailedErrorMessage decoded;
        Decode(Json(), json, decoded);
        // Stops this case before GetDetails, which would throw if the details were lost.
        ASSERT_TRUE(decoded.HasDetails());
        EXPECT_EQ(decoded.GetDetails().dataContentType, "application/x-test+json");
        EXPECT_EQ(TreeText(decoded.GetDetails().data), text);
    }
}

// A message reused for several errors reports each error's own details: a document without "details"
// leaves none behind (the refused documents below show that a failed decode keeps them).
TEST(JsonDetailedErrorTest, DecodingWithoutDetailsClearsTheTargetsDetails) {
    // After StaleError the tree is held twice, by this local and by the target's details; the
    // count of 2 confirms that starting point.
    const Tree data = ParseTree("[1]");
    JsonDetailedErrorMessage target = StaleError(data);
    ASSERT_EQ(data.GetCount(), 2u);
    // A document without "details" must clear the target's details, not leave them in place.
    Decode(Json(), Container(ErrorType, R"({"error-message":"new","error-code":2})"), target);
    EXPECT_EQ(Describe(target), "2|new");
    EXPECT_FALSE(target.HasDetails());
    // Back to 1: the target has dropped its reference to the old payload, leaving only this local.
    EXPECT_EQ(data.GetCount(), 1u) << "the old payload is released";

    // Details without a payload decode to an empty content type and no payload tree.
    Decode(
        Json(),
        Container(ErrorType, R"({"error-message":"","error-code":3,"details":{"message":"","reason":"R"}})"),
        target);
    EXPECT_EQ(Describe(target), "3|||R||<none>");
}

TEST(JsonDetailedErrorTest, RefusedDocumentsChangeNothing) {
    const Tree data = ParseTree(R"({"kept":true})");
    // Computed once from a separate stale message. Each case builds its own target the same way,
    // so it is compared with an equal message that was never decoded into.
    const std::string before = Describe(StaleError(data));
    struct Bad {
        const char* name;
        std::string payload;
        const char* exception;
        const char* text;
    };
    // Missing or ill-typed members fail as MessageCodecException, and a payload that is not an
    // object fails as NullReferenceException. A content type without data is refused here, though
    // on encoding a type without a payload is simply left out.
    const Bad cases[] = {
        {"content type without data",
         R"({"error-message":"x","error-code":1,)"
         R"("details":{"message":"m","reason":"r","data-content-type":"t"}})",
         "MessageCodecException", "Failed to decode message."},
        {"details without reason", R"({"error-message":"x","error-code":1,"details":{"message":"m"}})",
         "MessageCodecException", "Failed to decode message."},
        {"details without message", R"({"error-message":"x","error-code":1,"details":{"reason":"r"}})",
         "MessageCodecException", "Failed to decode message."},
        {"details not an object", R"({"error-message":"x","error-code":1,"details":"r"})",
         "MessageCodecException", "Failed to decode message."},
        {"content type not a string",
         R"({"error-message":"x","error-code":1,"details":{"message":"m","reason":"r","data-content-type":1,)"
         R"("data":2}})",
         "MessageCodecException", "Failed to decode message."},
        {"missing code", R"({"error-message":"x","details":{"message":"m","reason":"r"}})",
         "MessageCodecException", "Failed to decode message."},
        {"negative code", R"({"error-message":"x","error-code":-1})", "MessageCodecException",
         "Failed to decode message."},
        {"missing text", R"({"error-code":1})", "MessageCodecException", "Failed to decode message."},
        {"payload an array", R"([{"error-message":"x","error-code":1}])", "NullReferenceException",
         "Null reference."},
        {"payload a string", R"("x")", "NullReferenceException", "Null reference."},
        {"payload null", "null", "NullReferenceException", "Null reference."},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDetailedErrorMessage target = StaleError(data);
        // Container wraps the payload with the correct ErrorType, so the envelope passes and the
        // failure comes from the error payload itself.
        const Failure failure = Catch([&] { Decode(Json(), Container(ErrorType, c.payload), target); });
        EXPECT_EQ(failure.name, c.exception);
        EXPECT_EQ(failure.message, c.text);
        // Only the codec exception is checked for code -7003 and a cause; the null-reference cases
        // are checked by name and text.
        if (failure.name == "MessageCodecException") {
            EXPECT_EQ(failure.code, -7003);
            EXPECT_FALSE(failure.cause.empty());
        }
        EXPECT_EQ(Describe(target), before);
        // Pointer equality shows the details still hold the very same payload tree, not an equal
        // copy.
        EXPECT_EQ(target.GetDetails().data.Get(), data.Get());
    }
}

// GetDetails on a message without details throws IllegalReferenceException with code -50.
// ClearDetails on such a message is allowed and changes nothing.
TEST(JsonDetailedErrorTest, DetailsAreOptionalAndTheirPayloadIsShared) {
    JsonDetailedErrorMessage bare(4, QX::UniString("bare"));
    const Failure failure = Catch([&] { (void)bare.GetDetails(); });
    EXPECT_EQ(failure.name, "IllegalReferenceException");
    EXPECT_EQ(failure.message, "Invalid reference: the message has no details.");
    EXPECT_EQ(failure.code, -50);
    bare.ClearDetails();
    EXPECT_FALSE(bare.HasDetails());
    EXPECT_EQ(Describe(bare), "4|bare");

    const Tree first = ParseTree("[1]");
    const Tree second = ParseTree("[2]");
    JsonDetailedErrorMessage detailed(5, QX::UniString("detailed"));
    // The second SetDetails replaces the first entirely: Describe then shows only b, B, u and [2].
    detailed.SetDetails(MakeDetails("a", "A", "t", first));
    detailed.SetDetails(MakeDetails("b", "B", "u", second));
    EXPECT_EQ(Describe(detailed), "5|detailed|b|B|u|[2]");
    EXPECT_EQ(detailed.GetDetails().data.Get(), second.Get()) << "the payload is shared, not copied";

    // The copy shares the payload tree with the original, as the pointer check shows.
    const JsonDetailedErrorMessage copy(detailed);
    EXPECT_EQ(Describe(copy), Describe(detailed));
    EXPECT_EQ(copy.GetDetails().data.Get(), second.Get());

    JsonDetailedErrorMessage assignedOnto(bare);  // without details: assignment must construct them
    assignedOnto = detailed;
    EXPECT_EQ(Describe(assignedOnto), Describe(detailed));
    EXPECT_EQ(assignedOnto.GetDetails().data.Get(), second.Get());

    assignedOnto = bare;  // with details: assignment must remove them
    EXPECT_FALSE(assignedOnto.HasDetails());
    EXPECT_EQ(Describe(assignedOnto), "4|bare");

    detailed.ClearDetails();
    EXPECT_FALSE(detailed.HasDetails());
    EXPECT_TRUE(copy.HasDetails()) << "a copy keeps its own details";
}

// Rvalues go into the details and the message without a copy: the texts keep their storage, and the
// payload's count does not grow.
TEST(JsonDetailedErrorTest, RvaluesAreMovedIn) {
    // The pointer checks below prove a move only if the text is not stored inside the string
    // object, which this length rules out.
    const std::string longText(40, 'x');  // longer than any short-string buffer
    QX::UniString message(longText), reason(longText), type(longText), text(longText);
    // The byte addresses are taken before the moves. Afterwards each member must report the same
    // address, which a copy would change.
    const char* const bytes[] = {message.GetUTF8(), reason.GetUTF8(), type.GetUTF8(), text.GetUTF8()};
    Tree data = ParseTree("[1]");
    // Keeps the tree alive and readable after data is moved from. This reference plus the details'
    // reference makes 2; a copy instead of the move would make 3.
    const Tree held = data;
    JsonDetailedErrorMessage error;
    error.SetDetails(JsonDetailedErrorMessage::Details(std::move(message), std::move(reason), std::move(type),
                                                       std::move(data)));
    error.SetErrorMessage(std::move(text));
    ASSERT_TRUE(error.HasDetails());
    const JsonDetailedErrorMessage::Details& details = error.GetDetails();
    EXPECT_EQ(details.message.GetUTF8(), bytes[0]);
    EXPECT_EQ(details.reason.GetUTF8(), bytes[1]);
    EXPECT_EQ(details.dataContentType.GetUTF8(), bytes[2]);
    EXPECT_EQ(error.GetErrorMessage().GetUTF8(), bytes[3]);
    EXPECT_EQ(details.data.Get(), held.Get());
    EXPECT_EQ(held.GetCount(), 2u);
}
