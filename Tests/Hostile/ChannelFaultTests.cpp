// Callers' channels that fail: for every class in every format, a read channel that hands out one byte per
// read and fails after each possible number of bytes, and a write channel that fails at each possible
// point. The channel's exception reaches the caller unchanged (a QX exception of the test's own class, or
// an exception from outside the QX family), the target is left as its decoder promises, what was written
// before the fault is a prefix of the encoding, and nothing leaks (the asan preset checks that).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "HostileTestSupport.h"

using namespace HostileTest;

namespace {

const FaultKind FaultKinds[] = {FaultKind::Qx, FaultKind::Foreign};

const char* NameOf(FaultKind kind) {
    return kind == FaultKind::Qx ? "QX fault" : "foreign fault";
}

// Runs `operation`; answers "" when it raised exactly the injected fault, else what happened instead.
std::string InjectedFaultPassed(FaultKind kind, const std::function<void()>& operation) {
    try {
        operation();
        return "no exception";
    } catch (const InjectedFault& e) {
        if (kind != FaultKind::Qx) {
            return "the foreign fault became an InjectedFault";
        }
        if (e.GetMessage() != InjectedText || e.GetErrorCode() != InjectedFault::DefaultErrorCode ||
            e.GetSourceFile() != InjectedSource || e.GetLine() != InjectedLine || e.GetCause() != nullptr) {
            return "the fault was changed: " + e.GetMessage().ToStdString();
        }
        return "";
    } catch (const QXException& e) {
        return std::string("the fault was replaced by ") + e.GetName() + ": " + e.GetMessage().ToStdString();
    } catch (const std::runtime_error& e) {
        if (kind != FaultKind::Foreign || std::string(e.what()) != InjectedText) {
            return std::string("unexpected runtime_error: ") + e.what();
        }
        return "";
    }
}

}  // namespace

TEST(ChannelFaultTest, OneByteReadsDecodeEveryClass) {
    for (const Pair& pair : AllPairs()) {
        SCOPED_TRACE(pair.GetName());
        const std::string bytes = SampleEncoding(pair);
        FaultyIBinaryChannel input(bytes, bytes.size(), FaultKind::Qx);
        const auto target = pair.makeTarget();
        const Outcome outcome = TryDecode(pair.Codec(), input, *target);
        ASSERT_TRUE(outcome.decoded) << outcome.Summary();
        EXPECT_EQ(Encode(pair.Codec(), *target), bytes);
    }
}

TEST(ChannelFaultTest, ReadFaultsPassUnchangedAndLeaveTheTargetAsPromised) {
    for (const Pair& pair : AllPairs()) {
        SCOPED_TRACE(pair.GetName());
        const std::string bytes = SampleEncoding(pair);
        for (FaultKind kind : FaultKinds) {
            SCOPED_TRACE(NameOf(kind));
            for (std::size_t limit = 0; limit < bytes.size(); ++limit) {
                FaultyIBinaryChannel input(bytes, limit, kind);
                const auto target = pair.makeTarget();
                const std::string before = Snapshot(pair, *target);
                EXPECT_EQ(InjectedFaultPassed(kind, [&] { pair.Codec().Decode(input, *target); }), "")
                    << "fault after " << limit << " bytes";
                if (pair.keepsTargetOnFailure) {
                    EXPECT_EQ(Snapshot(pair, *target), before) << "fault after " << limit << " bytes";
                } else {
                    // The content holds exactly the payload bytes that arrived.
                    const std::string arrived = limit < 4 ? before : bytes.substr(4, limit - 4);
                    EXPECT_EQ(ContentBytes(*target), arrived) << "fault after " << limit << " bytes";
                }
            }
        }
    }
}

TEST(ChannelFaultTest, WriteFaultsPassUnchangedAfterAPrefixOfTheEncoding) {
    for (const Pair& pair : AllPairs()) {
        SCOPED_TRACE(pair.GetName());
        const std::string bytes = SampleEncoding(pair);
        for (FaultKind kind : FaultKinds) {
            SCOPED_TRACE(NameOf(kind));
            for (std::size_t limit = 0; limit < bytes.size(); ++limit) {
                FaultyOBinaryChannel output(limit, kind);
                const auto sample = pair.makeSample();
                EXPECT_EQ(InjectedFaultPassed(kind, [&] { pair.Codec().Encode(output, *sample); }), "")
                    << "fault after " << limit << " bytes";
                EXPECT_EQ(bytes.compare(0, output.GetBytes().size(), output.GetBytes()), 0)
                    << "fault after " << limit << " bytes";
            }
        }
    }
}
