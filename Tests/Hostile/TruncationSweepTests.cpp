// Every class in every format of MessageCatalogue.def: its valid encoding decodes to an equal message
// through every kind of input, every cut of it is refused (by the binary decoders as the end of the input)
// and leaves the target, fresh or holding a message, as the decoder promises,
// and a decode replaces all that the target held before.
#include <gtest/gtest.h>

#include <string>

#include "HostileTestSupport.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"

using namespace HostileTest;

TEST(TruncationSweepTest, CatalogueHoldsEveryPair) {
    // Every pair of the library's catalogue, and each once; the totals themselves are stated in
    // Tests/Messages/RegistrationTests.cpp.
    std::size_t binary = 0;
    std::size_t json = 0;
    for (const Messages::MessageCatalogue::Entry* entry : Messages::MessageCatalogue::GetEntries()) {
        const bool isBinary = entry->GetFormat().GetId() == Messages::BinaryMessageFormat::Id;
        const Pair* pair = FindPair(isBinary ? WireFormat::Binary : WireFormat::Json,
                                    entry->GetContentType().ToStringView());
        ASSERT_NE(pair, nullptr) << entry->GetContentType().ToStdString();
        EXPECT_EQ(pair->entry, entry);
        (isBinary ? binary : json) += 1;
    }
    EXPECT_EQ(AllPairs().size(), binary + json);
    EXPECT_EQ(PairsOf(WireFormat::Binary).size(), binary);
    EXPECT_EQ(PairsOf(WireFormat::Json).size(), json);
    for (const Pair& pair : AllPairs()) {
        SCOPED_TRACE(pair.GetName());
        EXPECT_EQ(pair.Codec().GetContentType(*pair.makeSample()).ToStdString(), pair.GetContentType());
    }
}

TEST(TruncationSweepTest, WholeEncodingsDecodeThroughEveryInput) {
    for (const Pair& pair : AllPairs()) {
        SCOPED_TRACE(pair.GetName());
        const std::string bytes = SampleEncoding(pair);
        for (const InputKind& kind : InputKinds()) {
            SCOPED_TRACE(kind.name);
            const auto input = kind.open(bytes);
            const auto target = pair.makeTarget();
            const Outcome outcome = TryDecode(pair.Codec(), *input, *target);
            ASSERT_TRUE(outcome.decoded) << outcome.Summary();
            EXPECT_EQ(Encode(pair.Codec(), *target), bytes);
        }
    }
}

TEST(TruncationSweepTest, EveryCutIsRefusedAndLeavesTheTargetAsPromised) {
    for (const Pair& pair : AllPairs()) {
        SCOPED_TRACE(pair.GetName());
        const std::string bytes = SampleEncoding(pair);
        for (const InputKind& kind : InputKinds()) {
            SCOPED_TRACE(kind.name);
            for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
                const std::string_view prefix(bytes.data(), cut);
                const auto input = kind.open(prefix);
                const auto target = pair.makeTarget();
                const std::string before = Snapshot(pair, *target);
                const Outcome outcome = TryDecode(pair.Codec(), *input, *target);
                EXPECT_FALSE(outcome.decoded) << "decoded " << ToHex(prefix);
                if (pair.format == WireFormat::Binary) {
                    // The binary decoders meet the end of the input as the channel reports it.
                    EXPECT_EQ(outcome.name, "IOException") << "cut at " << cut;
                    EXPECT_EQ(outcome.code, -7003) << "cut at " << cut;
                }
                if (pair.keepsTargetOnFailure) {
                    EXPECT_EQ(Snapshot(pair, *target), before) << "cut at " << cut;
                    // A target that held a message keeps it too: nothing is stored before all arrived.
                    const auto again = kind.open(prefix);
                    const auto filled = pair.makeSample();
                    const std::string held = Snapshot(pair, *filled);
                    EXPECT_FALSE(TryDecode(pair.Codec(), *again, *filled).decoded);
                    EXPECT_EQ(Snapshot(pair, *filled), held) << "cut at " << cut << " into a filled target";
                    continue;
                }
                // A binary message's content holds exactly the payload bytes that arrived, once the size
                // has arrived.
                const std::string content = ContentBytes(*target);
                if (cut < 4) {
                    EXPECT_EQ(content, before) << "cut at " << cut;
                } else {
                    EXPECT_EQ(content, bytes.substr(4, cut - 4)) << "cut at " << cut;
                }
            }
        }
    }
}

// A decode stores the message that the payload carries, whatever the target held: decoding into a target
// that holds the sample gives what decoding into a fresh target gives, and the other way round.
TEST(TruncationSweepTest, DecodeReplacesWhatTheTargetHeld) {
    for (const Pair& pair : AllPairs()) {
        if (!pair.keepsTargetOnFailure) {
            continue;  // a binary message's content takes one payload only
        }
        SCOPED_TRACE(pair.GetName());
        const std::string sample = SampleEncoding(pair);
        const std::string blank = Encode(pair.Codec(), *pair.makeTarget());
        struct Case {
            const char* name;
            const std::string& payload;
            MessagePointer target;
        };
        Case cases[] = {
            {"sample into blank", sample, pair.makeTarget()},
            {"blank into sample", blank, pair.makeSample()},
        };
        for (Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto fresh = pair.makeTarget();
            const Outcome reference = TryDecode(pair, c.payload, *fresh);
            const Outcome outcome = TryDecode(pair, c.payload, *c.target);
            EXPECT_EQ(outcome.decoded, reference.decoded) << outcome.message;
            if (reference.decoded) {
                EXPECT_EQ(Encode(pair.Codec(), *c.target), Encode(pair.Codec(), *fresh));
            }
        }
    }
}

// A detailed error decoded from a payload without details holds none afterwards, even when the target held
// details before: the details are optional on the wire, and their absence is what the payload carries.
TEST(TruncationSweepTest, DetailedErrorDecodeDropsTheDetailsThatThePayloadLacks) {
    const Pair& pair = *FindPair(
        WireFormat::Json, "application/vnd.kolvenmark.varnhold.generic-service-1.0.detailed-error-1.0+json");
    const std::string blank = Encode(pair.Codec(), *pair.makeTarget());
    const auto target = pair.makeSample();
    ASSERT_TRUE(static_cast<const Messages::JsonDetailedErrorMessage&>(*target).HasDetails());
    ASSERT_TRUE(TryDecode(pair, blank, *target).decoded);
    EXPECT_FALSE(static_cast<const Messages::JsonDetailedErrorMessage&>(*target).HasDetails());
    EXPECT_EQ(Encode(pair.Codec(), *target), blank);
}
