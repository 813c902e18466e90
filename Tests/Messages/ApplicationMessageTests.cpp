// Message classes of a program's own, registered the way docs/extending.md shows: a value-like class made
// of the library's value templates, and a class with hand-written extensions. Both travel through the
// codec in both formats, through the multipart builder and decoder beside the library's classes, and
// through the dispatch by content type; a class registered while the program runs is found as well.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MessageTestSupport.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/ObjectValue.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/IChannelX.h"
#include "varnhold-messages/QX/OChannelX.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/JsonFailure.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.h"
#include "varnhold-messages/Server/Communication/Messages/MessageClassRegistrator.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageBuilder.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessageDecoder.h"
#include "varnhold-messages/Server/Communication/Messages/ValueMessageExtensions.h"

using namespace MessageTest;
using Messages::MessageCatalogue;

namespace {

// Shared prefix of every content type in this file; the registration adds the class name and a
// format suffix, so "celsius" in binary becomes "application/vnd.example.tests.celsius+binary", as
// the test of the registrators checks.
inline constexpr Messages::FixedText Prefix = "application/vnd.example.tests.";

// A value-like class: one temperature, in both formats with the library's value encodings.
class CelsiusMessage final : public Messages::ValueMessage<unsigned int> {
public:
    // The default of 0 lets the class be built with no argument, which is how the decode targets
    // in the tests below and the instances made through a catalogue entry's Create are built.
    explicit CelsiusMessage(unsigned int value = 0) : ValueMessage(value) {}
};

// Namespace-scope constants, so both pairs of the celsius class are registered when the program
// loads; each registrator for a new class and format pair yields one catalogue entry.
const Messages::ValueMessageRegistrator<CelsiusMessage, Messages::BinaryMessageFormat, Prefix, "celsius">
    celsiusBinary;
const Messages::ValueMessageRegistrator<CelsiusMessage, Messages::JsonMessageFormat, Prefix, "celsius">
    celsiusJson;

// A class with extensions of its own: a point, binary as two 32-bit numbers, JSON as {"x":1,"y":2}.
class PointMessage final : public Messages::Message {
public:
    PointMessage() = default;
    PointMessage(unsigned int x, unsigned int y) : x_(x), y_(y) {}

    unsigned int GetX() const noexcept { return x_; }
    unsigned int GetY() const noexcept { return y_; }
    // Sets both coordinates in one call, so a decoder changes the message only after it has read
    // both values.
    void Set(unsigned int x, unsigned int y) noexcept {
        x_ = x;
        y_ = y;
    }

private:
    // Both coordinates start at zero; the multipart test compares a refused decode target against
    // a default PointMessage on this basis.
    unsigned int x_ = 0;
    unsigned int y_ = 0;
};

// Passed to RethrowJsonFailure as the source of the failures the JSON point extensions raise, in
// place of the value templates' source.
constexpr const char* PointSource = "Tests/Messages/ApplicationMessageTests";

class BinaryPointEncoder final : public Messages::MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Messages::Message& message) const override {
        // The unchecked cast relies on this encoder being registered only for PointMessage, so the
        // codec hands it nothing else.
        const auto& point = static_cast<const PointMessage&>(message);
        // Network byte order is big-endian, so the point (3, 4000000000) becomes the eight bytes
        // 00000003 EE6B2800.
        QX::OChannelX output(channel, QX::GetNetworkByteOrderOProtocolX());
        output.Write(point.GetX());
        output.Write(point.GetY());
    }
};

class BinaryPointDecoder final : public Messages::MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Messages::Message& message) const override {
        QX::IChannelX input(channel, QX::GetNetworkByteOrderIProtocolX());
        // Reads x then y, the order the binary encoder writes them.
        const unsigned int x = input.ReadUInt32();
        const unsigned int y = input.ReadUInt32();
        // Reached only when both reads returned, so a channel that runs short leaves the message
        // unchanged.
        static_cast<PointMessage&>(message).Set(x, y);
    }
};

class JsonPointEncoder final : public Messages::MessageEncoderExtension {
public:
    void Encode(QX::OBinaryChannel& channel, const Messages::Message& message) const override {
        const auto& point = static_cast<const PointMessage&>(message);
        // Any JSON error raised inside the lambda comes out as a codec failure carrying this text;
        // the decoder's counterpart is checked by the round-trip test.
        Messages::Extensions::RethrowJsonFailure("Failed to encode point message.", PointSource, [&] {
            JSON::SAJWriter writer(channel, false, 10);
            writer.WriteStartObject();
            writer.WriteMember("x", point.GetX());
            writer.WriteMember("y", point.GetY());
            writer.WriteEndObject();
        });
    }
};

class JsonPointDecoder final : public Messages::MessageDecoderExtension {
public:
    void Decode(QX::IBinaryChannel& channel, Messages::Message& message) const override {
        // Locals keep the message untouched until the whole document is read: decoding {"x":5}
        // fails on the missing "y" and the target keeps its (1, 2).
        unsigned int x = 0;
        unsigned int y = 0;
        Messages::Extensions::RethrowJsonFailure("Failed to decode point message.", PointSource, [&] {
            // The parsed document must be an object for Cast to succeed; both members are then
            // mandatory, and a missing one throws inside the wrapper.
            const auto document = JSON::ObjectValue::Cast(JSON::JDOMParser().Parse(channel, false));
            document->GetMandatoryMember("x", x);
            document->GetMandatoryMember("y", y);
        });
        static_cast<PointMessage&>(message).Set(x, y);
    }
};

// One content-type extension per format, all named "point" under the shared prefix, so the two
// registrations differ only in the format suffix.
template <class FormatT>
using PointContentType = Messages::FixedContentTypeExtension<Prefix, "point", FormatT>;

const Messages::MessageClassRegistrator<PointMessage, Messages::BinaryMessageFormat,
                                        PointContentType<Messages::BinaryMessageFormat>, BinaryPointEncoder,
                                        BinaryPointDecoder>
    pointBinary;
const Messages::MessageClassRegistrator<PointMessage, Messages::JsonMessageFormat,
                                        PointContentType<Messages::JsonMessageFormat>, JsonPointEncoder,
                                        JsonPointDecoder>
    pointJson;

// PointMessage has no equality operator, so tests compare the two coordinates directly.
bool SamePoint(const PointMessage& left, const PointMessage& right) {
    return left.GetX() == right.GetX() && left.GetY() == right.GetY();
}

}  // namespace

TEST(ApplicationMessageTest, RegistratorsAddOneEntryPerPair) {
    for (const auto* entry :
         {celsiusBinary.GetEntry(), celsiusJson.GetEntry(), pointBinary.GetEntry(), pointJson.GetEntry()}) {
        ASSERT_NE(entry, nullptr);
        // Find must return the same entry pointer the registrator holds, not just an equal one.
        EXPECT_EQ(MessageCatalogue::Find(entry->GetContentType().ToStringView()), entry);
        EXPECT_EQ(entry->GetShape(), Messages::MessageShape::Document);
    }
    EXPECT_EQ(celsiusBinary.GetEntry()->GetContentType(), "application/vnd.example.tests.celsius+binary");
    EXPECT_EQ(celsiusJson.GetEntry()->GetContentType(), "application/vnd.example.tests.celsius+json");
    EXPECT_EQ(pointBinary.GetEntry()->GetType(), typeid(PointMessage));
    EXPECT_EQ(pointJson.GetEntry()->GetFormat().GetId(), "json");
    // Checked by substring rather than equality, so only the presence of the class's name is
    // required.
    EXPECT_NE(pointJson.GetEntry()->GetClassName().find("PointMessage"), std::string::npos);
}

TEST(ApplicationMessageTest, ValueLikeClassRoundTripsInBothFormats) {
    // 21 is 0x15, so the binary value encoding is four big-endian bytes 00000015.
    const CelsiusMessage sent(21);
    EXPECT_EQ(Binary().GetContentType(sent), "application/vnd.example.tests.celsius+binary");
    EXPECT_EQ(Json().GetContentType(sent), "application/vnd.example.tests.celsius+json");
    EXPECT_EQ(Encode(Binary(), sent), Hex("00000015"));
    EXPECT_EQ(Encode(Json(), sent), R"({"value":21})");
    for (const Messages::MessageCodec* codec : {&Binary(), &Json()}) {
        CelsiusMessage received;
        Decode(*codec, Encode(*codec, sent), received);
        EXPECT_EQ(received.GetValue(), 21u);
    }
}

TEST(ApplicationMessageTest, ValueLikeClassFailsWithTextsMadeFromItsTypeName) {
    CelsiusMessage target(4);
    // "degrees" is not the member the value encoding uses, so the decode fails; the failure's text
    // is built from the registration's "celsius".
    const Failure failure = Catch([&] { Decode(Json(), R"({"degrees":3})", target); });
    EXPECT_EQ(failure.name, "MessageCodecException");
    EXPECT_EQ(failure.message, "Failed to decode celsius message.");
    EXPECT_EQ(failure.code, -7003);
    EXPECT_FALSE(failure.cause.empty());
    EXPECT_EQ(target.GetValue(), 4u) << "a failed decode leaves the message as it was";

    // The failure records the value templates' source unless the registration names another; the
    // library's own value messages name theirs.
    struct Case {
        // A pointer to the base class lets one loop cover both the application's class and a
        // library class.
        Messages::Message* target;
        const char* source;
    };
    Messages::BooleanListMessage list;
    for (const Case& c :
         {Case{&target, "Server/Communication/Messages/ValueMessageExtensions"},
          Case{&list, "Server/Communication/Messages/Extensions/JsonBooleanListMessageExtensions"}}) {
        try {
            // "{}" lacks every member, so both targets must fail; the check is on which source
            // file each failure records.
            Decode(Json(), "{}", *c.target);
            // Reached only if the decode did not throw.
            ADD_FAILURE() << "decoded {}";
        } catch (const QXException& e) {
            EXPECT_EQ(e.GetSourceFile(), c.source);
        }
    }
}

TEST(ApplicationMessageTest, HandWrittenClassRoundTripsInBothFormats) {
    // 4000000000 is above 2^31, so the round trip checks that the full unsigned 32-bit range
    // survives both formats; in hex it is EE6B2800.
    const PointMessage sent(3, 4000000000u);
    EXPECT_EQ(Binary().GetContentType(sent), "application/vnd.example.tests.point+binary");
    EXPECT_EQ(Json().GetContentType(sent), "application/vnd.example.tests.point+json");
    EXPECT_EQ(Encode(Binary(), sent), Hex("00000003 EE6B2800"));
    EXPECT_EQ(Encode(Json(), sent), R"({"x":3,"y":4000000000})");
    for (const Messages::MessageCodec* codec : {&Binary(), &Json()}) {
        PointMessage received;
        Decode(*codec, Encode(*codec, sent), received);
        EXPECT_TRUE(SamePoint(received, sent));
    }
    PointMessage target(1, 2);
    const Failure failure = Catch([&] { Decode(Json(), R"({"x":5})", target); });
    EXPECT_EQ(failure.message, "Failed to decode point message.");
    EXPECT_TRUE(SamePoint(target, PointMessage(1, 2)));
}

TEST(ApplicationMessageTest, TravelsThroughMultipartBesideTheLibrarysClasses) {
    for (const Messages::MessageCodec* codec : {&Binary(), &Json()}) {
        SCOPED_TRACE(codec == &Binary() ? "binary" : "json");
        // Application classes and a library class are appended in one builder, one part each, in
        // the order appended.
        const Messages::MultipartMessage sent = Messages::MultipartMessageBuilder(*codec)
                                                    .AppendMessage(CelsiusMessage(19))
                                                    .AppendMessage(Messages::BooleanMessage(true))
                                                    .AppendMessage(PointMessage(7, 8))
                                                    .Build();
        ASSERT_EQ(sent.GetParts().GetSize(), 3u);
        // Each part carries the content type of its own class under the codec's format.
        EXPECT_EQ(sent.GetParts()[2]->GetContentType(), codec->GetContentType(PointMessage()));

        Messages::MultipartMessage received;
        // The whole multipart is encoded and decoded first, so the parts are checked after a trip
        // through the codec.
        Decode(*codec, Encode(*codec, sent), received);
        CelsiusMessage celsius;
        Messages::BooleanMessage flag;
        PointMessage point;
        // The targets are filled in the order of the parts: celsius, then boolean, then point.
        Messages::MultipartMessageDecoder(*codec).Decode(received, celsius, flag, point);
        EXPECT_EQ(celsius.GetValue(), 19u);
        EXPECT_TRUE(flag.GetValue());
        EXPECT_TRUE(SamePoint(point, PointMessage(7, 8)));

        // A part is decoded only into the class whose content type it carries.
        PointMessage wrong;
        // Part 0 carries the celsius content type, so decoding it into a PointMessage is refused
        // and the target keeps its default (0, 0).
        const Failure refused =
            Catch([&] { Messages::MultipartMessageDecoder(*codec).DecodePart(received, 0, wrong); });
        EXPECT_TRUE(refused.raised);
        EXPECT_TRUE(SamePoint(wrong, PointMessage()));
    }
}

TEST(ApplicationMessageTest, IsFoundThroughTheDispatchByContentType) {
    const CelsiusMessage celsius(30);
    const PointMessage point(1, 2);
    for (const Messages::MessageCodec* codec : {&Binary(), &Json()}) {
        for (const Messages::Message* sent : {static_cast<const Messages::Message*>(&celsius),
                                              static_cast<const Messages::Message*>(&point)}) {
            // The content type alone leads to the entry, and the entry's Create builds a fresh
            // instance of the registered class without the test naming it.
            const QX::UniString contentType = codec->GetContentType(*sent);
            SCOPED_TRACE(contentType.ToStdString());
            const MessageCatalogue::Entry* entry = MessageCatalogue::Find(contentType.ToStringView());
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->GetType(), typeid(*sent));
            const std::unique_ptr<Messages::Message> received = entry->Create();
            // The codec is made from the entry's format, not the loop's codec, so the entry by
            // itself is enough to decode the bytes.
            Decode(*Messages::MessageCodecFactory::CreateCodec(entry->GetFormat()), Encode(*codec, *sent),
                   *received);
            // Messages have no equality operator here, so the received message is compared by its
            // encoding.
            EXPECT_EQ(Encode(*codec, *received), Encode(*codec, *sent));
        }
    }
}

namespace {

// Classes registered while the test runs, not at load.
template <int N>
class LateMessage final : public Messages::ValueMessage<unsigned int> {};

// The template parameter gives each instantiation a class of its own; the registration is made
// when a LateRegistrator object is constructed inside a test.
template <int N>
using LateRegistrator =
    Messages::ValueMessageRegistrator<LateMessage<N>, Messages::JsonMessageFormat, Prefix, "late">;

class OtherCelsiusMessage final : public Messages::ValueMessage<unsigned int> {};

}  // namespace

TEST(ApplicationMessageTest, TheFirstRegistrationOfAContentTypeStays) {
    // Another class under the celsius content type: its extensions are registered for it, but the
    // dispatch keeps answering the class registered first.
    const Messages::ValueMessageRegistrator<OtherCelsiusMessage, Messages::JsonMessageFormat, Prefix,
                                            "celsius">
        other;
    // A registrator whose content type is already in the catalogue gets no entry.
    EXPECT_EQ(other.GetEntry(), nullptr);
    EXPECT_EQ(MessageCatalogue::Find("application/vnd.example.tests.celsius+json"), celsiusJson.GetEntry());
    // And a second registrator of a pair registered already adds nothing.
    const Messages::ValueMessageRegistrator<CelsiusMessage, Messages::JsonMessageFormat, Prefix, "celsius">
        again;
    EXPECT_EQ(again.GetEntry(), nullptr);
}

TEST(ApplicationMessageTest, AClassRegisteredLaterIsFoundWhileOtherThreadsDispatch) {
    const std::string late = "application/vnd.example.tests.late+json";
    // The late content type must not be registered yet; only this test constructs
    // LateRegistrator<0>.
    ASSERT_EQ(MessageCatalogue::Find(late), nullptr);
    // Snapshot of the entries registered before this test; the readers check that each keeps
    // mapping to itself while the new class is added.
    const auto library = MessageCatalogue::GetEntries();
    std::atomic<bool> registered{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            bool seen = false;
            while (!seen) {
                // The flag is loaded before the pass, so each reader completes at least one whole
                // pass after seeing the registration.
                seen = registered.load(std::memory_order_acquire);
                for (const MessageCatalogue::Entry* entry : library) {
                    if (MessageCatalogue::Find(entry->GetContentType().ToStringView()) != entry) {
                        mismatches.fetch_add(1);
                    }
                }
                // Find may return null before the registration; once it returns an entry, the
                // entry's type and content type must already be set.
                if (const MessageCatalogue::Entry* found = MessageCatalogue::Find(late)) {
                    // Seen before or after the flag: always complete.
                    if (found->GetType() != typeid(LateMessage<0>) ||
                        found->GetContentType().ToStringView() != late) {
                        mismatches.fetch_add(1);
                    }
                }
            }
        });
    }
    // Registers while the readers are running; the release store pairs with the readers' acquire
    // load.
    const LateRegistrator<0> registrator;
    registered.store(true, std::memory_order_release);
    for (std::thread& reader : readers) {
        reader.join();
    }
    // Any entry found inconsistent by any reader, old or new, counts here.
    EXPECT_EQ(mismatches.load(), 0);
    ASSERT_NE(registrator.GetEntry(), nullptr);
    EXPECT_EQ(MessageCatalogue::Find(late), registrator.GetEntry());
    // The new entry comes last in the order of registration.
    EXPECT_EQ(MessageCatalogue::GetEntries().back(), registrator.GetEntry());
}
