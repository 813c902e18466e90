// The error message and the authentication request and result in both formats, with the checks of the
// messages and the decoders' all-or-nothing stores.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "MessageTestSupport.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationResultMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"

using namespace MessageTest;
using namespace Varnhold::Server::Communication::Messages;
using Ticket = Varnhold::Commons::DataBuffer<unsigned char>;

namespace {

// Reinterprets the view's characters as unsigned bytes. The size is narrowed to unsigned int to
// fit the ticket's constructor.
Ticket MakeTicket(std::string_view bytes) {
    return Ticket(reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<unsigned int>(bytes.size()));
}

// Skips SetUsername and SetTicket for empty values because those setters refuse them. This is how
// Request("bob", "") builds a request that has no ticket at all.
AuthenticationRequestMessage Request(const char* username, std::string_view ticket) {
    AuthenticationRequestMessage request;
    if (*username != '\0') request.SetUsername(QX::UniString(username));
    if (!ticket.empty()) request.SetTicket(MakeTicket(ticket));
    return request;
}

}  // namespace

TEST(ErrorMessageTest, EncodesExactlyAndRoundTrips) {
    struct Case {
        ErrorMessage message;
        std::string binary;
        std::string json;
    };
    // In binary the code comes first, then the text's four-byte size and its bytes. "Not found."
    // has 10 bytes, which gives 0000000A. JSON writes the message before the code. The first case
    // shows that a default message is code 0 with empty text.
    const Case cases[] = {
        {ErrorMessage(), Hex("00000000 00000000"), R"({"error-message":"","error-code":0})"},
        {ErrorMessage(5, QX::UniString()), Hex("00000005 00000000"),
         R"({"error-message":"","error-code":5})"},
        {ErrorMessage(4294967295u, QX::UniString("Not found.")), Hex("FFFFFFFF 0000000A") + "Not found.",
         R"({"error-message":"Not found.","error-code":4294967295})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Encode(Binary(), c.message), c.binary);
        EXPECT_EQ(Encode(Json(), c.message), c.json);
        // Starting from 9 and "old" means decoding must overwrite both fields, even when the new
        // text is empty.
        ErrorMessage fromBinary(9, QX::UniString("old"));
        Decode(Binary(), c.binary, fromBinary);
        EXPECT_EQ(fromBinary, c.message);
        ErrorMessage fromJson(9, QX::UniString("old"));
        Decode(Json(), c.json, fromJson);
        EXPECT_EQ(fromJson, c.message);
    }
    EXPECT_EQ(Binary().GetContentType(ErrorMessage()), "application/vnd.kolvenmark.varnhold.error+binary");
    EXPECT_EQ(Json().GetContentType(ErrorMessage()), "application/vnd.kolvenmark.varnhold.error+json");
}

TEST(ErrorMessageTest, JsonMemberOrderDoesNotMatterAndFailuresChangeNothing) {
    ErrorMessage message(9, QX::UniString("old"));
    // Members are read by name: the reversed order and the extra member still give code 1 with an
    // empty text.
    Decode(Json(), R"({"error-code": 1, "error-message": "", "extra": [1]})", message);
    EXPECT_EQ(message, ErrorMessage(1, QX::UniString()));

    struct Bad {
        const char* document;
        const char* exception;
        const char* text;
    };
    // A missing message, a quoted code and a negative code are codec errors. An array root fails
    // earlier, with a null reference.
    const Bad cases[] = {
        {R"({"error-code": 1})", "MessageCodecException", "Failed to decode error message."},
        {R"({"error-message": "x", "error-code": "1"})", "MessageCodecException",
         "Failed to decode error message."},
        {R"({"error-message": "x", "error-code": -1})", "MessageCodecException",
         "Failed to decode error message."},
        {R"([1])", "NullReferenceException", "Null reference."},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.document);
        ErrorMessage target(9, QX::UniString("old"));
        const Failure failure = Catch([&] { Decode(Json(), c.document, target); });
        EXPECT_EQ(failure.name, c.exception);
        EXPECT_EQ(failure.message, c.text);
        EXPECT_EQ(target, ErrorMessage(9, QX::UniString("old")));
    }
    ErrorMessage target(9, QX::UniString("old"));
    // The size says 5 bytes of text, but only one follows. This must raise IOException and leave
    // the target unchanged.
    EXPECT_EQ(Catch([&] { Decode(Binary(), Hex("00000001 00000005 61"), target); }).name, "IOException");
    EXPECT_EQ(target, ErrorMessage(9, QX::UniString("old")));
}

TEST(AuthenticationMessageTest, ConstructorsAndSettersCheckTheirValues) {
    struct Case {
        std::function<void()> operation;
        const char* text;
    };
    // Every constructor, setter and static check refuses empty values with
    // IllegalArgumentException and code -50. When both the username and the ticket are empty, the
    // username is reported.
    const Case cases[] = {
        {[] { AuthenticationRequestMessage(QX::UniString(), MakeTicket("t")); },
         "Invalid username: username is empty."},
        {[] { AuthenticationRequestMessage(QX::UniString(), Ticket()); },
         "Invalid username: username is empty."},
        {[] { AuthenticationRequestMessage(QX::UniString("u"), Ticket()); },
         "Invalid ticket: ticket is empty."},
        {[] { AuthenticationRequestMessage().SetUsername(QX::UniString()); },
         "Invalid username: username is empty."},
        {[] { AuthenticationRequestMessage().SetTicket(Ticket()); }, "Invalid ticket: ticket is empty."},
        {[] { AuthenticationResultMessage(QX::UniString()); }, "Invalid user id: id is empty."},
        {[] { AuthenticationResultMessage().SetUserId(QX::UniString()); }, "Invalid user id: id is empty."},
        {[] { AuthenticationRequestMessage::CheckUsername(QX::UniString()); },
         "Invalid username: username is empty."},
        {[] { AuthenticationRequestMessage::CheckTicket(Ticket()); }, "Invalid ticket: ticket is empty."},
    };
    for (const Case& c : cases) {
        const Failure failure = Catch(c.operation);
        EXPECT_EQ(failure.name, "IllegalArgumentException");
        EXPECT_EQ(failure.message, c.text);
        EXPECT_EQ(failure.code, -50);
    }
    AuthenticationRequestMessage request = Request("alice", "t1");
    EXPECT_THROW(request.SetUsername(QX::UniString()), QX::IllegalArgumentException);
    EXPECT_THROW(request.SetTicket(Ticket()), QX::IllegalArgumentException);
    EXPECT_EQ(request, Request("alice", "t1"));
    EXPECT_NO_THROW(AuthenticationRequestMessage::CheckUsername(QX::UniString("u")));
    EXPECT_NO_THROW(AuthenticationRequestMessage::CheckTicket(MakeTicket("t")));
    // ClearTicket is a way to get an empty ticket that SetTicket would refuse. It leaves the
    // username alone.
    request.ClearTicket();
    EXPECT_TRUE(request.GetTicket().IsEmpty());
    EXPECT_EQ(request.GetUsername(), "alice");
}

// The setters take an rvalue over without copying it: the message holds the very storage it was given.
TEST(AuthenticationMessageTest, SettersMoveTheirArgumentIn) {
    // Longer than any short-string buffer, so that a move keeps the bytes where they are.
    const auto longText = [] { return QX::UniString(std::string(40, 'x')); };
    using Moved = std::pair<const void*, const void*>;  // the argument's bytes, then the field's
    struct Case {
        const char* name;
        std::function<Moved()> moveIn;
    };
    const Case cases[] = {
        {"ErrorMessage::SetErrorMessage",
         [&] {
             ErrorMessage error;
             QX::UniString text = longText();
             // The buffer address is taken before the move, so it can be compared with the field's
             // buffer afterwards.
             const void* bytes = text.GetUTF8();
             error.SetErrorMessage(std::move(text));
             return Moved(bytes, error.GetErrorMessage().GetUTF8());
         }},
        {"AuthenticationRequestMessage::SetUsername",
         [&] {
             AuthenticationRequestMessage request = Request("old", "t");
             QX::UniString username = longText();
             const void* bytes = username.GetUTF8();
             request.SetUsername(std::move(username));
             return Moved(bytes, request.GetUsername().GetUTF8());
         }},
        {"AuthenticationRequestMessage::SetTicket",
         [&] {
             AuthenticationRequestMessage request = Request("old", "t");
             Ticket ticket = MakeTicket("new ticket");
             const void* bytes = ticket.GetData();
             request.SetTicket(std::move(ticket));
             return Moved(bytes, request.GetTicket().GetData());
         }},
        {"AuthenticationResultMessage::SetUserId",
         [&] {
             AuthenticationResultMessage result(QX::UniString("old"));
             QX::UniString userId = longText();
             const void* bytes = userId.GetUTF8();
             result.SetUserId(std::move(userId));
             return Moved(bytes, result.GetUserId().GetUTF8());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [argument, field] = c.moveIn();
        // Equal addresses mean the field took over the argument's storage instead of copying it.
        EXPECT_EQ(argument, field);
    }
}

TEST(AuthenticationMessageTest, RequestEncodesExactlyAndRoundTrips) {
    const AuthenticationRequestMessage request = Request("alice", std::string("\x00\xFF\x10", 3));
    // In binary the username's size and bytes are followed by the ticket's size and bytes. JSON
    // writes the ticket as Base64 text.
    const std::string binary = Hex("00000005") + "alice" + Hex("00000003 00FF10");
    EXPECT_EQ(Encode(Binary(), request), binary);
    EXPECT_EQ(Encode(Json(), request), R"({"username":"alice","ticket":"AP8Q"})");
    for (const MessageCodec* codec : {&Binary(), &Json()}) {
        // Decodes through each codec into a target that holds other values, so both fields must be
        // replaced.
        AuthenticationRequestMessage decoded = Request("old", "old ticket");
        Decode(*codec, Encode(*codec, request), decoded);
        EXPECT_EQ(decoded, request);
    }
    EXPECT_EQ(Binary().GetContentType(request),
              "application/vnd.kolvenmark.varnhold.authentication-request+binary");
    EXPECT_EQ(Json().GetContentType(request),
              "application/vnd.kolvenmark.varnhold.authentication-request+json");
}

TEST(AuthenticationMessageTest, BinaryEmptyTicketIsStoredAsItArrives) {
    const AuthenticationRequestMessage request = Request("bob", "");
    const std::string binary = Encode(Binary(), request);
    // A request without a ticket encodes a ticket size of zero.
    EXPECT_EQ(binary, Hex("00000003") + "bob" + Hex("00000000"));
    AuthenticationRequestMessage fresh;
    // The binary decoder accepts the empty ticket. The JSON decoder refuses an empty ticket text,
    // as RefusedRequestsLeaveTheTargetAsItWas shows.
    Decode(Binary(), binary, fresh);
    EXPECT_EQ(fresh, request);
    // A target that held a ticket does not keep it: the payload carried none.
    AuthenticationRequestMessage held = Request("old", "old ticket");
    Decode(Binary(), binary, held);
    EXPECT_EQ(held.GetUsername(), "bob");
    EXPECT_TRUE(held.GetTicket().IsEmpty());
}

TEST(AuthenticationMessageTest, RefusedRequestsLeaveTheTargetAsItWas) {
    struct Bad {
        const char* name;
        const MessageCodec* codec;
        std::string payload;
        const char* exception;
        const char* text;
        const char* cause;
    };
    // For text, nullptr means the message is not checked. For cause, nullptr means a cause is
    // required and "" means it is not checked. Binary size faults raise IOException, empty values
    // raise IllegalArgumentException, and JSON type or Base64 faults raise MessageCodecException
    // with a cause.
    const Bad cases[] = {
        {"binary empty username", &Binary(), Hex("00000000 00000001 41"), "IllegalArgumentException",
         "Invalid username: username is empty.", ""},
        {"binary short ticket", &Binary(), Hex("00000001 61 00000004 41"), "IOException", nullptr, ""},
        {"binary hostile ticket size", &Binary(), Hex("00000001 61 FFFFFFFF 41"), "IOException", nullptr, ""},
        {"json empty ticket", &Json(), R"({"username":"bob","ticket":""})", "IllegalArgumentException",
         "Invalid ticket: ticket is empty.", ""},
        {"json empty username", &Json(), R"({"username":"","ticket":"AP8Q"})", "IllegalArgumentException",
         "Invalid username: username is empty.", ""},
        {"json bad Base64", &Json(), R"({"username":"bob","ticket":"A*8Q"})", "MessageCodecException",
         "Failed to decode authentication request message.", nullptr},
        {"json bad padding", &Json(), R"({"username":"bob","ticket":"Zh=="})", "MessageCodecException",
         "Failed to decode authentication request message.", nullptr},
        // With two faults, the ticket's text is judged first, then the user name, then the ticket.
        {"json empty username and bad Base64", &Json(), R"({"username":"","ticket":"A*8Q"})",
         "MessageCodecException", "Failed to decode authentication request message.", nullptr},
        {"json empty username and empty ticket", &Json(), R"({"username":"","ticket":""})",
         "IllegalArgumentException", "Invalid username: username is empty.", ""},
        {"json missing ticket", &Json(), R"({"username":"bob"})", "MessageCodecException",
         "Failed to decode authentication request message.", nullptr},
        {"json ticket not a string", &Json(), R"({"username":"bob","ticket":5})", "MessageCodecException",
         "Failed to decode authentication request message.", nullptr},
        {"json array root", &Json(), R"([])", "NullReferenceException", "Null reference.", ""},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        AuthenticationRequestMessage target = Request("old", "old ticket");
        const Failure failure = Catch([&] { Decode(*c.codec, c.payload, target); });
        EXPECT_EQ(failure.name, c.exception);
        if (c.text != nullptr) {
            EXPECT_EQ(failure.message, c.text);
        }
        if (c.cause == nullptr) {
            EXPECT_FALSE(failure.cause.empty()) << "a cause says why";
        }
        EXPECT_EQ(target, Request("old", "old ticket"));
    }
}

TEST(AuthenticationMessageTest, EmptyValuesEncodeButDoNotDecode) {
    const AuthenticationResultMessage empty;
    // An empty result encodes as a zero size or an empty text. The loop below shows that neither
    // codec will decode it back.
    EXPECT_EQ(Encode(Binary(), empty), Hex("00000000"));
    EXPECT_EQ(Encode(Json(), empty), R"({"user-id":""})");
    for (const MessageCodec* codec : {&Binary(), &Json()}) {
        AuthenticationResultMessage target(QX::UniString("kept"));
        // Round trips the empty result through each codec. Decoding must refuse the empty id and
        // keep "kept".
        const Failure failure = Catch([&] { Decode(*codec, Encode(*codec, empty), target); });
        EXPECT_EQ(failure.message, "Invalid user id: id is empty.");
        EXPECT_EQ(target.GetUserId(), "kept");
    }
    // The target lives inside the lambda because only the message of the failure is checked.
    const Failure request = Catch([&] {
        AuthenticationRequestMessage target;
        Decode(Json(), Encode(Json(), AuthenticationRequestMessage()), target);
    });
    EXPECT_EQ(request.message, "Invalid username: username is empty.");
}

TEST(AuthenticationMessageTest, ResultRoundTripsAndRefusesBadDocuments) {
    const AuthenticationResultMessage result(QX::UniString("user-17"));
    // "user-17" has 7 bytes, which gives the size 00000007.
    EXPECT_EQ(Encode(Binary(), result), Hex("00000007") + "user-17");
    EXPECT_EQ(Encode(Json(), result), R"({"user-id":"user-17"})");
    for (const MessageCodec* codec : {&Binary(), &Json()}) {
        AuthenticationResultMessage decoded;
        Decode(*codec, Encode(*codec, result), decoded);
        EXPECT_EQ(decoded, result);
    }
    AuthenticationResultMessage target(QX::UniString("kept"));
    // The misspelled "userid" leaves the required member missing. The result is a codec exception
    // with a cause, and the target is unchanged.
    const Failure failure = Catch([&] { Decode(Json(), R"({"userid":"x"})", target); });
    EXPECT_EQ(failure.message, "Failed to decode authentication result message.");
    EXPECT_FALSE(failure.cause.empty());
    EXPECT_EQ(target.GetUserId(), "kept");
    EXPECT_EQ(Binary().GetContentType(result),
              "application/vnd.kolvenmark.varnhold.authentication-result+binary");
    EXPECT_EQ(Json().GetContentType(result),
              "application/vnd.kolvenmark.varnhold.authentication-result+json");
}
