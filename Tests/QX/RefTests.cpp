/*
 * Tests QX::Ref with QX::Counter and with QX::AtomicCounter through a typed suite. It covers null
 * references and their exceptions, and how copies, moves, assignments, conversions and casts
 * change the shared count. It checks that the object is destroyed at the last release, that
 * aliasing references keep their owner alive, and how MakeRef forwards arguments, honours
 * alignment and cleans up after a throwing constructor. Probe records each destruction in an int
 * the test owns, so each test compares that int with the destructions it expects. A last test
 * copies the reference from several threads with the atomic counter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Support/AllocationCounting.h"
#include "TestSupport.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/QX/Ref.h"

namespace {

using QXTest::Throws;

// Counts its destructions in a variable the test owns.
class Probe {
public:
    explicit Probe(int* destroyed, int value = 0) noexcept : destroyed_(destroyed), value_(value) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    virtual ~Probe() { ++*destroyed_; }

    int GetValue() const noexcept { return value_; }

private:
    int* destroyed_;
    int value_;
};

class DerivedProbe final : public Probe {
public:
    using Probe::Probe;
};

class OtherProbe final : public Probe {
public:
    using Probe::Probe;
};

// A base without a virtual destructor: the reference must still destroy the object it was given.
struct PlainBase {
    int tag = 7;
};

struct PlainDerived final : PlainBase {
    explicit PlainDerived(int* destroyed) : probe(destroyed) {}
    Probe probe;
};

// Holds a Probe and an integer that an aliasing Ref points into, so the probe shows when the whole
// Owner is destroyed.
struct Owner {
    explicit Owner(int* destroyed) : probe(destroyed) {}
    Probe probe;
    std::uint64_t member = 0x1122334455667788u;
};

// Members are built in declaration order before the body throws, so the Probe is destroyed once
// during unwinding and the vector makes the construction allocate too.
struct ThrowingConstruction {
    explicit ThrowingConstruction(int* destroyed) : probe(destroyed) { throw std::runtime_error("refused"); }
    Probe probe;
    std::vector<int> storage = std::vector<int>(100);
};

// The alignment lets the test check that MakeRef places the object at a multiple of alignof(Wide).
struct alignas(64) Wide {
    char byte = 'w';
};

template <class C>
class RefTest : public testing::Test {
protected:
    int destroyed = 0;
};

using Counters = testing::Types<QX::Counter, QX::AtomicCounter>;
// Runs each TYPED_TEST below once with each counter type.
TYPED_TEST_SUITE(RefTest, Counters);

TYPED_TEST(RefTest, NullReferenceRefusesDereferencing) {
    using ProbeRef = QX::Ref<Probe, TypeParam>;
    // A default reference, one from nullptr and one from a null Probe pointer must all be null
    // with a count of 0, and both * and -> must raise NullReferenceException with code -50.
    for (const ProbeRef& ref : {ProbeRef(), ProbeRef(nullptr), ProbeRef(static_cast<Probe*>(nullptr))}) {
        EXPECT_TRUE(ref.IsNull());
        EXPECT_FALSE(ref);
        EXPECT_TRUE(ref == nullptr);
        EXPECT_EQ(ref.GetCount(), 0u);
        EXPECT_TRUE(Throws<QX::NullReferenceException>([&] { (void)*ref; }, "Null reference.", -50));
        EXPECT_TRUE(
            Throws<QX::NullReferenceException>([&] { (void)ref->GetValue(); }, "Null reference.", -50));
    }
    try {
        // ThrowNullReference records the source name it is given, which GetSourceFile reads back.
        QX::ThrowNullReference("QX/Test");
    } catch (const QX::NullReferenceException& e) {
        EXPECT_EQ(e.GetSourceFile(), "QX/Test");
    }
}

TYPED_TEST(RefTest, CopiesAndMovesKeepTheCount) {
    using ProbeRef = QX::Ref<Probe, TypeParam>;
    ProbeRef first = QX::MakeRef<Probe, TypeParam>(&this->destroyed, 5);
    EXPECT_EQ(first.GetCount(), 1u);
    EXPECT_EQ(first->GetValue(), 5);

    // Counts so far: first makes 1 and copying it into second makes 2. Moving into third keeps 2
    // and empties second. Copying and moving third onto itself through alias also keep 2.
    ProbeRef second = first;
    EXPECT_EQ(first.GetCount(), 2u);
    EXPECT_EQ(second.Get(), first.Get());

    ProbeRef third = std::move(second);
    EXPECT_TRUE(second.IsNull());
    EXPECT_EQ(second.GetCount(), 0u);
    EXPECT_EQ(third.GetCount(), 2u);

    ProbeRef& alias = third;
    third = alias;
    EXPECT_EQ(third.GetCount(), 2u);
    third = std::move(alias);
    EXPECT_EQ(third.GetCount(), 2u);
    EXPECT_EQ(third.Get(), first.Get());

    int otherDestroyed = 0;
    ProbeRef other = QX::MakeRef<Probe, TypeParam>(&otherDestroyed);
    // other held the only reference to its own Probe, so that Probe is destroyed (otherDestroyed
    // 1) and first's count rises to 3.
    other = first;
    EXPECT_EQ(otherDestroyed, 1);
    EXPECT_EQ(first.GetCount(), 3u);

    ProbeRef moved = QX::MakeRef<Probe, TypeParam>(&otherDestroyed);
    // Move assignment destroys moved's own Probe (otherDestroyed 2) and takes over other's
    // reference, so the count stays 3.
    moved = std::move(other);
    EXPECT_EQ(otherDestroyed, 2);
    EXPECT_EQ(first.GetCount(), 3u);

    // Dropping first and third leaves moved as the single holder with count 1; only its Release
    // destroys the Probe.
    first = nullptr;
    third.Release();
    EXPECT_TRUE(third.IsNull());
    EXPECT_EQ(moved.GetCount(), 1u);
    EXPECT_EQ(this->destroyed, 0);
    moved.Release();
    EXPECT_EQ(this->destroyed, 1);
}

TYPED_TEST(RefTest, LastReleaseDestroysExactlyOnce) {
    using ProbeRef = QX::Ref<Probe, TypeParam>;
    // Both the adopting constructor and MakeRef must destroy exactly once; as the vector takes its
    // 20 copies it regrows, which also copies or moves the references it holds.
    for (bool viaMakeRef : {false, true}) {
        SCOPED_TRACE(viaMakeRef ? "MakeRef" : "adopted pointer");
        this->destroyed = 0;
        {
            std::vector<ProbeRef> copies;
            copies.push_back(viaMakeRef ? QX::MakeRef<Probe, TypeParam>(&this->destroyed)
                                        : ProbeRef(new Probe(&this->destroyed)));
            for (int i = 0; i < 20; ++i) {
                copies.push_back(copies.back());
            }
            EXPECT_EQ(copies.front().GetCount(), 21u);
            while (copies.size() > 1) {
                copies.pop_back();
                EXPECT_EQ(this->destroyed, 0);
            }
            EXPECT_EQ(copies.front().GetCount(), 1u);
        }
        EXPECT_EQ(this->destroyed, 1);
    }
}

TYPED_TEST(RefTest, ConversionToBaseSharesTheCount) {
    using BaseRef = QX::Ref<Probe, TypeParam>;
    using DerivedRef = QX::Ref<DerivedProbe, TypeParam>;
    DerivedRef derived = QX::MakeRef<DerivedProbe, TypeParam>(&this->destroyed);
    // The base reference shares the count and points at the base subobject; moving the derived
    // reference into a base reference later moves the count over without raising it.
    BaseRef base = derived;
    EXPECT_EQ(base.Get(), static_cast<Probe*>(derived.Get()));
    EXPECT_EQ(derived.GetCount(), 2u);
    EXPECT_TRUE(base == derived);

    BaseRef movedBase = std::move(derived);
    EXPECT_TRUE(derived.IsNull());
    EXPECT_EQ(base.GetCount(), 2u);
    base.Release();
    EXPECT_EQ(this->destroyed, 0);
    movedBase.Release();
    EXPECT_EQ(this->destroyed, 1);

    int plainDestroyed = 0;
    // PlainBase has no virtual destructor, yet releasing must run PlainDerived's destructor, which
    // destroys its Probe and makes plainDestroyed 1.
    QX::Ref<PlainBase, TypeParam> plain(new PlainDerived(&plainDestroyed));
    EXPECT_EQ(plain->tag, 7);
    plain.Release();
    EXPECT_EQ(plainDestroyed, 1);
}

TYPED_TEST(RefTest, CastsShareTheCount) {
    using BaseRef = QX::Ref<Probe, TypeParam>;
    BaseRef base(new DerivedProbe(&this->destroyed));
    QX::Ref<DerivedProbe, TypeParam> byStatic = base.template StaticCast<DerivedProbe>();
    QX::Ref<DerivedProbe, TypeParam> byDynamic = base.template DynamicCast<DerivedProbe>();
    // A dynamic cast to the wrong type gives a null reference that takes no count, so base's count
    // is 3: base, byStatic and byDynamic.
    QX::Ref<OtherProbe, TypeParam> wrong = base.template DynamicCast<OtherProbe>();
    EXPECT_EQ(byStatic.Get(), base.Get());
    EXPECT_EQ(byDynamic.Get(), base.Get());
    EXPECT_TRUE(wrong.IsNull());
    EXPECT_EQ(wrong.GetCount(), 0u);
    EXPECT_EQ(base.GetCount(), 3u);
    EXPECT_TRUE(BaseRef().template DynamicCast<DerivedProbe>().IsNull());

    base.Release();
    byStatic.Release();
    EXPECT_EQ(this->destroyed, 0);
    EXPECT_EQ(byDynamic.GetCount(), 1u);
    byDynamic.Release();
    EXPECT_EQ(this->destroyed, 1);
}

TYPED_TEST(RefTest, AliasKeepsTheOwnerAlive) {
    QX::Ref<Owner, TypeParam> owner = QX::MakeRef<Owner, TypeParam>(&this->destroyed);
    // The aliasing constructor shares owner's count but points at owner->member, so member alone
    // keeps the whole Owner and its Probe alive.
    QX::Ref<std::uint64_t, TypeParam> member(owner, &owner->member);
    EXPECT_EQ(owner.GetCount(), 2u);
    owner.Release();
    EXPECT_EQ(this->destroyed, 0);
    EXPECT_EQ(member.GetCount(), 1u);
    EXPECT_EQ(*member, 0x1122334455667788u);
    member.Release();
    EXPECT_EQ(this->destroyed, 1);
}

TYPED_TEST(RefTest, MakeRefForwardsAndAligns) {
    // The argument can only be moved, so MakeRef must forward it rather than copy it.
    auto pointer = QX::MakeRef<std::unique_ptr<int>, TypeParam>(std::make_unique<int>(9));
    ASSERT_TRUE(*pointer);
    EXPECT_EQ(**pointer, 9);

    auto wide = QX::MakeRef<Wide, TypeParam>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.Get()) % alignof(Wide), 0u);
    EXPECT_EQ(wide->byte, 'w');
}

TYPED_TEST(RefTest, ThrowingConstructorInMakeRefLeaksNothing) {
    TestSupport::AllocationCounting counting;
    // The Probe member's destructor runs during unwinding, making destroyed 1; MakeRef must free
    // again each block it allocated.
    EXPECT_THROW((QX::MakeRef<ThrowingConstruction, TypeParam>(&this->destroyed)), std::runtime_error);
    counting.Stop();
    EXPECT_EQ(this->destroyed, 1);
    EXPECT_GE(counting.GetAllocations(), 1u);
    EXPECT_EQ(counting.GetAllocations(), counting.GetDeallocations());
}

// Four threads each copy, move and copy again the shared reference 20000 times, then each holds
// one copy. The first latch lets the main thread check the count while all four hold: 1 + 4 = 5.
// The second latch lets the threads drop their copies, after which the count must be back to 1.
TEST(AtomicRefTest, ConcurrentCopiesEndWithTheRightCount) {
    constexpr int Threads = 4;
    constexpr int Rounds = 20000;
    int destroyed = 0;
    QX::Ref<Probe, QX::AtomicCounter> shared = QX::MakeRef<Probe, QX::AtomicCounter>(&destroyed);
    std::latch holding(Threads);
    std::latch release(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; ++i) {
                QX::Ref<Probe, QX::AtomicCounter> copy = shared;
                QX::Ref<Probe, QX::AtomicCounter> moved = std::move(copy);
                QX::Ref<Probe, QX::AtomicCounter> again = moved;
            }
            QX::Ref<Probe, QX::AtomicCounter> held = shared;
            holding.count_down();
            release.wait();
        });
    }
    holding.wait();
    EXPECT_EQ(shared.GetCount(), 1u + Threads);
    release.count_down();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.GetCount(), 1u);
    EXPECT_EQ(destroyed, 0);
    shared.Release();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
