// Building a multipart message from messages with a codec, and taking it apart again with the decoder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MultipartTestSupport.h"

using namespace MessageTest;
using namespace MultipartTest;
using namespace Varnhold::Server::Communication::Messages;

// Starts from an empty builder, appends two messages and checks that each part holds its message's
// content type and exactly the bytes the binary codec writes for it on its own. For example, true
// becomes the single byte 01, and "x" becomes four bytes with the value 1 followed by 78.
TEST(MultipartMessageBuilderTest, EncodesEachMessageIntoATaggedPart) {
    MultipartMessageBuilder builder(BinaryCodec());
    // A builder with nothing appended builds a message with no parts.
    EXPECT_TRUE(builder.Build().GetParts().IsEmpty());

    const BooleanMessage flag(true);
    const StringMessage text(QX::UniString("x"));
    // AppendMessage returns the builder itself, which is why the calls chain before Build.
    const MultipartMessage built = builder.AppendMessage(flag).AppendMessage(text).Build();
    EXPECT_EQ(Describe(built.GetParts()),
              (std::vector<std::string>{std::string(BooleanBinary) + "=" + Hex("01"),
                                        std::string(StringBinary) + "=" + Hex("00000001 78")}));
    ASSERT_EQ(built.GetParts().GetSize(), 2u);
    // Each part's content is compared with a plain encoding by the same codec, so a part adds no
    // framing of its own around the bytes.
    EXPECT_EQ(ToText(built.GetParts()[0]->GetContent()), Encode(Binary(), flag));
    EXPECT_EQ(ToText(built.GetParts()[1]->GetContent()), Encode(Binary(), text));

    // A second Build returns nothing, because the first one handed the parts over and left the
    // builder empty.
    EXPECT_TRUE(builder.Build().GetParts().IsEmpty());
    EXPECT_EQ(built.GetParts().GetSize(), 2u);  // the parts handed over stay with the built message
}

// Each case appends a good message and then one that fails at a different point: at the
// content-type lookup, at a refusal before any byte is written, and partway through writing. In
// every case the builder must keep only the first part, with its bytes unchanged.
TEST(MultipartMessageBuilderTest, AFailedAppendAddsNoPart) {
    // The typeid name depends on the compiler, so the expected text is built from it instead of
    // being written out.
    const std::string timeName = typeid(TimeMessage).name();
    QX::MemoryIBinaryChannel dry("ab", 2);
    const MultipartMessage withEmptyReference(Parts{PartRef()});
    struct Case {
        const char* name;
        MessageCodec* codec;
        std::function<const Message&()> message;
        const char* exception;
        std::string text;  // "" when the text is the extension's own
    };
    const TimeMessage time(5);
    // The payload is given the two-byte channel `dry` with the count 4, so encoding it breaks off
    // with an IOException after some bytes have been written.
    const BinaryMessage shortPayload(QX::MakeRef<BinaryMessageIBinaryChannelContent, QX::Counter>(dry, 4u));
    const Case cases[] = {
        {"no extension", &JsonCodec(), [&]() -> const Message& { return time; }, "MessageCodecException",
         "Failed to get content type of message: '" + timeName +
             "': message content type extension is not found."},
        {"refused before writing", &BinaryCodec(), [&]() -> const Message& { return withEmptyReference; },
         "NullReferenceException", "Null reference."},
        {"failed after writing", &BinaryCodec(), [&]() -> const Message& { return shortPayload; },
         "IOException", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartMessageBuilder builder(*c.codec);
        builder.AppendMessage(BooleanMessage(true));
        // Catch runs the append and records the class, text, code and cause of whatever it throws.
        const Failure failure = Catch([&] { builder.AppendMessage(c.message()); });
        EXPECT_EQ(failure.name, c.exception);
        // The IOException row has an empty text because its message comes from the channel, so
        // only its class is checked.
        if (!c.text.empty()) {
            EXPECT_EQ(failure.message, c.text);
        }
        const MultipartMessage built = builder.Build();
        ASSERT_EQ(built.GetParts().GetSize(), 1u);
        // The one part left equals a fresh encoding of true, so no bytes from the failed append
        // leaked into it.
        EXPECT_EQ(ToText(built.GetParts()[0]->GetContent()), Encode(*c.codec, BooleanMessage(true)));
    }
}

namespace {

// The decoder's three public forms of decoding every part.
struct DecodeForm {
    const char* name;
    // `two` and `three` wrap the same form for two and three targets, so each test can run its
    // checks over every form.
    std::function<void(MultipartMessageDecoder&, const MultipartMessage&, BooleanMessage&, StringMessage&)>
        two;
    std::function<void(MultipartMessageDecoder&, const MultipartMessage&, BooleanMessage&, StringMessage&,
                       UnsignedInteger32Message&)>
        three;
};

// A function-local static, so the three forms are built once, on first use.
const std::vector<DecodeForm>& DecodeForms() {
    static const std::vector<DecodeForm> forms = {
        {"targets", [](auto& decoder, auto& message, auto& a, auto& b) { decoder.Decode(message, a, b); },
         [](auto& decoder, auto& message, auto& a, auto& b, auto& c) { decoder.Decode(message, a, b, c); }},
        {"list",
         [](auto& decoder, auto& message, auto& a, auto& b) {
             decoder.Decode(message, {&a, &b});
         },
         [](auto& decoder, auto& message, auto& a, auto& b, auto& c) {
             decoder.Decode(message, {&a, &b, &c});
         }},
        {"array",
         [](auto& decoder, auto& message, auto& a, auto& b) {
             decoder.Decode(message, Targets{&a, &b});
         },
         [](auto& decoder, auto& message, auto& a, auto& b, auto& c) {
             decoder.Decode(message, Targets{&a, &b, &c});
         }},
    };
    return forms;
}

// Builds three parts in a fixed order (0 is true, 1 is "x", 2 is 7), which the decoder tests index
// into.
MultipartMessage FlagTextNumber(MessageCodec& codec) {
    return MultipartMessageBuilder(codec)
        .AppendMessage(BooleanMessage(true))
        .AppendMessage(StringMessage(QX::UniString("x")))
        .AppendMessage(UnsignedInteger32Message(7u))
        .Build();
}

}  // namespace

TEST(MultipartMessageDecoderTest, DecodePartChecksIndexTypeAndReference) {
    MultipartMessageDecoder decoder(BinaryCodec());
    const MultipartMessage message = FlagTextNumber(BinaryCodec());

    BooleanMessage flag;
    decoder.DecodePart(message, 0, flag);
    EXPECT_TRUE(flag.GetValue());

    UnsignedInteger32Message number(1u);
    // Index 3 is one past the last of the three parts. It is refused with -7003 and the target
    // keeps its 1.
    ExpectFailure(Catch([&] { decoder.DecodePart(message, 3, number); }), "MessageCodecException",
                  "Failed to decode multipart message part: the specified part not found.", -7003);
    EXPECT_EQ(number.GetValue(), 1u);
    decoder.DecodePart(message, 2, number);
    EXPECT_EQ(number.GetValue(), 7u);

    StringMessage text(QX::UniString("kept"));
    // Part 0 holds a boolean, so its content type is not the one the codec names for a
    // StringMessage. It is refused before any byte is read.
    ExpectFailure(Catch([&] { decoder.DecodePart(message, 0, text); }), "MessageCodecException",
                  "Failed to decode multipart message part: content type missmatch.", -7003);
    EXPECT_EQ(text.GetValue(), "kept");

    // An empty part reference raises NullReferenceException (-50) as it is, without the -7003
    // wrapper.
    const MultipartMessage holed(Parts{PartRef()});
    ExpectFailure(Catch([&] { decoder.DecodePart(holed, 0, text); }), "NullReferenceException",
                  "Null reference.", -50);
    EXPECT_EQ(text.GetValue(), "kept");
}

// Decode compares the number of targets with the number of parts before it decodes anything. It
// then decodes the parts in order and stops at the first type mismatch, so a failure can leave the
// earlier targets changed.
TEST(MultipartMessageDecoderTest, DecodeChecksTheCountThenEachType) {
    MultipartMessageDecoder decoder(BinaryCodec());
    const MultipartMessage message = FlagTextNumber(BinaryCodec());
    const MultipartMessage swapped = MultipartMessageBuilder(BinaryCodec())
                                         .AppendMessage(BooleanMessage(true))
                                         .AppendMessage(UnsignedInteger32Message(7u))
                                         .AppendMessage(StringMessage(QX::UniString("x")))
                                         .Build();
    for (const DecodeForm& form : DecodeForms()) {
        SCOPED_TRACE(form.name);
        BooleanMessage flag(false);
        StringMessage text(QX::UniString("kept"));
        UnsignedInteger32Message number(1u);
        ExpectFailure(Catch([&] { form.two(decoder, message, flag, text); }), "MessageCodecException",
                      "Failed to decode multipart message: message and part count missmatch.", -7003);
        EXPECT_FALSE(flag.GetValue());
        EXPECT_EQ(text.GetValue(), "kept");

        // In `swapped`, part 0 decodes into flag and part 1 (a number) fails against text, so text
        // and number keep their values.
        ExpectFailure(Catch([&] { form.three(decoder, swapped, flag, text, number); }),
                      "MessageCodecException", "Failed to decode multipart message: content type missmatch.",
                      -7003);
        EXPECT_TRUE(flag.GetValue());  // before the mismatch: decoded
        EXPECT_EQ(text.GetValue(), "kept");
        EXPECT_EQ(number.GetValue(), 1u);

        // Parts are never consumed: the same message decodes again, as often as wanted.
        for (int round = 0; round < 2; ++round) {
            BooleanMessage flagAgain(false);
            StringMessage textAgain;
            UnsignedInteger32Message numberAgain;
            // Decoding reads each part from its start every time, so repeated rounds give the same
            // values.
            form.three(decoder, message, flagAgain, textAgain, numberAgain);
            EXPECT_TRUE(flagAgain.GetValue());
            EXPECT_EQ(textAgain.GetValue(), "x");
            EXPECT_EQ(numberAgain.GetValue(), 7u);
        }
    }
}

// Parts built with the JSON codec carry JSON content types, which a decoder with the binary codec
// refuses by type without reading their bytes.
TEST(MultipartMessageDecoderTest, PartsOfOneFormatDoNotDecodeWithTheOther) {
    const MultipartMessage fromJson = FlagTextNumber(JsonCodec());
    MultipartMessageDecoder decoder(BinaryCodec());
    BooleanMessage flag(false);
    StringMessage text(QX::UniString("kept"));
    UnsignedInteger32Message number(1u);
    ExpectFailure(Catch([&] { decoder.DecodePart(fromJson, 0, flag); }), "MessageCodecException",
                  "Failed to decode multipart message part: content type missmatch.", -7003);
    ExpectFailure(Catch([&] { decoder.Decode(fromJson, flag, text, number); }), "MessageCodecException",
                  "Failed to decode multipart message: content type missmatch.", -7003);
    // Both calls fail already at part 0, so no target changes.
    EXPECT_FALSE(flag.GetValue());
    EXPECT_EQ(text.GetValue(), "kept");
    EXPECT_EQ(number.GetValue(), 1u);
}

TEST(MultipartMessageDecoderTest, MixedMessagesSurviveBothMultipartFormats) {
    using Flags = QX::PagedArray<bool, 8>;
    // The text holds multi-byte UTF-8 sequences, including a four-byte one, so the round trip
    // covers more than ASCII.
    const QX::UniString text("h\xC3\xA9llo \xF0\x9F\x98\x80");
    for (MessageCodec* codec : {&BinaryCodec(), &JsonCodec()}) {
        SCOPED_TRACE(codec == &BinaryCodec() ? "built in binary" : "built in JSON");
        const bool binary = codec == &BinaryCodec();
        const BooleanMessage flag(true);
        // The largest 32-bit and 64-bit unsigned values, to catch truncation in either format.
        const UnsignedInteger32Message u32(4294967295u);
        const UnsignedInteger64Message u64(18446744073709551615ull);
        const StringMessage string(text);
        const BooleanListMessage flags(Flags{true, false, true});
        const ErrorMessage error(404, QX::UniString("Service not found."));
        // Added only when building in binary, because the JSON codec has no content type for
        // TimeMessage.
        const TimeMessage time(-1);  // binary only
        MultipartMessageBuilder builder(*codec);
        builder.AppendMessage(flag).AppendMessage(u32).AppendMessage(u64).AppendMessage(string);
        builder.AppendMessage(flags).AppendMessage(error);
        if (binary) {
            builder.AppendMessage(time);
        }
        const MultipartMessage built = builder.Build();

        // Through the binary multipart form, then through the JSON one.
        MultipartMessage viaBinary;
        // The outer message goes through the binary multipart form, then the JSON one. Decode also
        // checks that every byte was read.
        Decode(Binary(), Encode(Binary(), built), viaBinary);
        MultipartMessage viaJson;
        Decode(Json(), Encode(Json(), viaBinary), viaJson);
        // Content types and part bytes survive both outer formats, whichever codec built the
        // parts.
        EXPECT_EQ(Describe(viaJson.GetParts()), Describe(built.GetParts()));

        BooleanMessage flagOut;
        UnsignedInteger32Message u32Out;
        UnsignedInteger64Message u64Out;
        StringMessage stringOut;
        BooleanListMessage flagsOut;
        ErrorMessage errorOut;
        TimeMessage timeOut;
        Targets targets{&flagOut, &u32Out, &u64Out, &stringOut, &flagsOut, &errorOut};
        if (binary) {
            targets.Append(&timeOut);
        }
        // Decodes with the codec that built the parts. Catch keeps a failure from ending the loop
        // and reports its text.
        const Failure failure = Catch([&] { MultipartMessageDecoder(*codec).Decode(viaJson, targets); });
        EXPECT_FALSE(failure.raised) << failure.message;
        EXPECT_TRUE(flagOut == flag);
        EXPECT_TRUE(u32Out == u32);
        EXPECT_TRUE(u64Out == u64);
        EXPECT_TRUE(stringOut == string);
        EXPECT_TRUE(flagsOut == flags);
        EXPECT_TRUE(errorOut == error);
        // In the JSON round timeOut is not a target, so it keeps its default of 0.
        EXPECT_EQ(timeOut.GetValue(), binary ? -1 : 0);
    }
}

namespace {

// A caller's own codec: it names its content types itself and leaves the bytes to the binary codec.
class RenamingCodec final : public MessageCodec {
public:
    using MessageCodec::Decode;
    using MessageCodec::Encode;
    // Prefixing every binary content type means the parts carry types that only this codec names.
    QX::UniString GetContentType(const Message& message) const override {
        return QX::UniString("x-own/") + BinaryCodec().GetContentType(message);
    }
    // The using declarations keep the base class's counted-channel overloads visible, since
    // declaring Encode and Decode here would otherwise hide them.
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        BinaryCodec().Encode(channel, message);
    }
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        BinaryCodec().Decode(channel, message);
    }
};

}  // namespace

TEST(MultipartMessageDecoderTest, ACallersCodecNamesThePartsItChecks) {
    const RenamingCodec codec;
    const MultipartMessage message = MultipartMessageBuilder(codec)
                                         .AppendMessage(BooleanMessage(true))
                                         .AppendMessage(UnsignedInteger32Message(7u))
                                         .Build();
    // The part's type is this codec's name for a BooleanMessage, not the library's.
    EXPECT_EQ(message.GetParts()[0]->GetContentType(),
              QX::UniString("x-own/application/vnd.kolvenmark.varnhold.boolean+binary"));
    BooleanMessage flag(false);
    UnsignedInteger32Message number(1u);
    // A decoder built on the same codec expects the same prefixed names, so the types match and
    // both parts decode.
    MultipartMessageDecoder(codec).Decode(message, flag, number);
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(number.GetValue(), 7u);
    // The library's own codec names the same messages differently.
    ExpectFailure(Catch([&] { MultipartMessageDecoder(BinaryCodec()).DecodePart(message, 0, flag); }),
                  "MessageCodecException", "Failed to decode multipart message part: content type missmatch.",
                  -7003);
}
