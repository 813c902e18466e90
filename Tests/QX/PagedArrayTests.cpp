/*
 * Tests PagedArray<T, N> through its public members: bounds checks and their messages, appends and
 * emplaces whose argument lives in the array while it grows, iteration and standard algorithms,
 * value-initialising SetSize, copies, moves and swaps, bool storage, and element lifetimes.
 * LongText makes each UniString long enough that a read from freed storage shows under the
 * sanitizers. Fragile counts its live instances and refuses copies past a budget, so a test can
 * make growth, copy construction or list construction fail halfway. FragileTest resets Fragile's
 * static counters around every test that uses them. Throws checks the exception class, message and
 * code, and AllocationCounting checks that allocations are balanced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "Support/AllocationCounting.h"
#include "TestSupport.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UniString.h"

namespace {

using QX::PagedArray;
using QX::UniString;
using QXTest::Throws;

// Longer than any short-string buffer, so a text read from freed storage shows under the sanitizers.
UniString LongText(const char* stem) {
    // Forty dots follow the stem, so LongText("old") is "old" and then 40 periods, and two calls
    // with the same stem compare equal.
    return UniString((std::string(stem) + std::string(40, '.')).c_str());
}

// Counts the live instances; its copy constructor refuses once the test's budget of copies is spent. It has
// no move constructor, so relocating it copies.
struct Fragile {
    // Shared by every instance and every test, which is why FragileTest resets it; the destructor
    // lowers it, so after a failure it shows whether each constructed copy was destroyed again.
    static inline int live = 0;
    // The check reads the value before the decrement: with a budget of 2 the first copy passes (2
    // to 1), the second passes (1 to 0), and the third sees 0 and throws.
    static inline int copiesLeft = INT_MAX;

    explicit Fragile(int v = 0) : value(v) { ++live; }
    // live is raised only after the budget check, so a refused copy is never counted, and its
    // destructor does not run because its construction failed.
    Fragile(const Fragile& other) : value(other.value) {
        if (copiesLeft-- <= 0) {
            throw std::runtime_error("copy refused");
        }
        ++live;
    }
    // Assignment copies freely; only the copy constructor spends the budget.
    Fragile& operator=(const Fragile&) = default;
    ~Fragile() { --live; }

    int value;
};

class FragileTest : public testing::Test {
protected:
    void SetUp() override {
        Fragile::live = 0;
        Fragile::copiesLeft = INT_MAX;
    }
    // Also restores the budget when an ASSERT ends a test before the test's own reset, so no later
    // test starts with a spent budget.
    void TearDown() override { Fragile::copiesLeft = INT_MAX; }
};

// A row with a null message has an index in range and is written and read back. Every other row
// must make all four access paths raise IllegalReferenceException with the same message and code
// -50, and must leave the size unchanged.
TEST(PagedArrayTest, IndexPastTheEndRaises) {
    struct Case {
        unsigned int size;
        std::size_t index;
        const char* message;
    };
    const Case cases[] = {
        {3, 2, nullptr},
        {3, 3, "Invalid index: 3 is not below the size 3."},
        {0, 0, "Invalid index: 0 is not below the size 0."},
        // An index that a 32-bit parameter would wrap to 0.
        {1, std::size_t(1) << 32, "Invalid index: 4294967296 is not below the size 1."},
        {2, SIZE_MAX, "Invalid index: 18446744073709551615 is not below the size 2."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.index);
        PagedArray<int> values;
        values.SetSize(row.size);
        // The const view reaches the const subscript, which needs its own check.
        const PagedArray<int>& constant = values;
        if (row.message == nullptr) {
            values[row.index] = 4;
            EXPECT_EQ(constant[row.index], 4);
            continue;
        }
        EXPECT_TRUE(Throws<QX::IllegalReferenceException>([&] { values[row.index] = 1; }, row.message, -50));
        EXPECT_TRUE(
            Throws<QX::IllegalReferenceException>([&] { (void)constant[row.index]; }, row.message, -50));
        EXPECT_TRUE(
            Throws<QX::IllegalReferenceException>([&] { (void)values.Get(row.index); }, row.message, -50));
        EXPECT_TRUE(
            Throws<QX::IllegalReferenceException>([&] { values.Set(row.index, 1); }, row.message, -50));
        EXPECT_EQ(values.GetSize(), row.size);
    }
    PagedArray<int> empty;
    // RemoveLast on an empty array reports as index 0 against size 0.
    EXPECT_TRUE(Throws<QX::IllegalReferenceException>([&] { empty.RemoveLast(); },
                                                      "Invalid index: 0 is not below the size 0.", -50));
    // ThrowArrayTooLarge is called directly and must raise IllegalArgumentException with the entry
    // limit in its message.
    EXPECT_TRUE(Throws<QX::IllegalArgumentException>(
        [] { QX::ThrowArrayTooLarge(); }, "Invalid size: an array holds at most 4294967295 entries.", -50));
}

// texts[0] is a reference into the very storage that the append has to replace. If that storage
// were freed before the new entry is copied, the long texts would make the read from freed memory
// visible.
TEST(PagedArrayTest, AppendsItsOwnElementWhileGrowing) {
    PagedArray<UniString, 2> texts = {LongText("first"), LongText("second")};
    // With 2 as the second template argument, two entries already fill the capacity, so the next
    // Append must grow.
    ASSERT_EQ(texts.GetCapacity(), texts.GetSize());
    texts.Append(texts[0]);
    texts.Append(LongText("fourth"));
    // Full again at four entries, so moving texts[1] in also happens during a growth; texts[1] is
    // not checked after it is moved from.
    ASSERT_EQ(texts.GetCapacity(), texts.GetSize());
    texts.Append(std::move(texts[1]));
    ASSERT_EQ(texts.GetSize(), 5u);
    EXPECT_EQ(texts[2], LongText("first"));
    EXPECT_EQ(texts[4], LongText("second"));
    EXPECT_EQ(texts[0], LongText("first"));

    // Starting from one entry, several of the ten appends grow the array while their argument is
    // numbers[0].
    PagedArray<int, 1> numbers;
    numbers.Append(17);
    for (int i = 0; i < 10; ++i) {
        numbers.Append(numbers[0]);
    }
    EXPECT_EQ(numbers.GetSize(), 11u);
    for (int number : numbers) {
        EXPECT_EQ(number, 17);
    }
}

TEST(PagedArrayTest, RangeForAndAlgorithmsSeeEveryEntry) {
    PagedArray<UniString, 2> empty;
    for ([[maybe_unused]] const UniString& text : empty) {
        ADD_FAILURE() << "an empty array has no entries";
    }
    EXPECT_EQ(empty.begin(), empty.end());

    PagedArray<int, 2> numbers = {3, 1, 2};
    for (int& number : numbers) {
        number *= 10;
    }
    const PagedArray<int, 2>& view = numbers;
    int sum = 0;
    for (const int& number : view) {
        sum += number;
    }
    EXPECT_EQ(sum, 60);
    // After scaling, the entries are 30, 10 and 20; find returns an iterator, and subtracting
    // begin gives the position of 20, which is 2.
    EXPECT_EQ(std::ranges::find(view, 20) - view.begin(), 2);
    std::ranges::sort(numbers);
    EXPECT_EQ(numbers, (PagedArray<int, 2>{10, 20, 30}));
    static_assert(std::is_same_v<decltype(*view.begin()), const int&>);
}

// Emplace gets a reference into the full array and must build the new entry from it before the old
// storage goes.
TEST(PagedArrayTest, EmplacesFromItsOwnElementWhileGrowing) {
    PagedArray<UniString, 2> texts = {LongText("first"), LongText("second")};
    ASSERT_EQ(texts.GetCapacity(), texts.GetSize());
    texts.Emplace(texts[0]);
    EXPECT_EQ(texts[2], LongText("first"));
}

TEST(PagedArrayTest, SetSizeValueInitialisesNewEntries) {
    // Shrinking keeps the storage, so entries that were not initialised would show the old values.
    PagedArray<bool, 4> flags;
    PagedArray<std::uint32_t, 4> numbers;
    PagedArray<UniString, 4> texts;
    for (int i = 0; i < 16; ++i) {
        flags.Append(true);
        numbers.Append(0x5A5A5A5Au);
        texts.Append(LongText("old"));
    }
    // Capacity 16 means that growing back to 16 needs no new storage, so the regrown entries sit
    // where the old values were.
    ASSERT_EQ(flags.GetCapacity(), 16u);
    ASSERT_EQ(numbers.GetCapacity(), 16u);
    flags.SetSize(1);
    numbers.SetSize(1);
    texts.SetSize(1);
    EXPECT_EQ(texts.GetSize(), 1u);
    flags.SetSize(16);
    numbers.SetSize(16);
    texts.SetSize(16);
    EXPECT_TRUE(flags[0]);
    EXPECT_EQ(numbers[0], 0x5A5A5A5Au);
    EXPECT_EQ(texts[0], LongText("old"));
    // Entries 1 to 15 are the regrown ones and must read as false, 0 and empty; entry 0 survives
    // both resizes unchanged.
    for (unsigned int i = 1; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(flags[i]);
        EXPECT_EQ(numbers[i], 0u);
        EXPECT_TRUE(texts[i].IsEmpty());
    }
}

// Five entries are built in place. Shrinking to 2 must destroy three, RemoveLast one more, and
// Clear the rest, each step checked through Fragile::live.
TEST_F(FragileTest, SetSizeDestroysRemovedEntries) {
    PagedArray<Fragile> values;
    for (int i = 0; i < 5; ++i) {
        values.Emplace(i);
    }
    values.SetSize(2);
    EXPECT_EQ(Fragile::live, 2);
    values.RemoveLast();
    EXPECT_EQ(Fragile::live, 1);
    EXPECT_EQ(values[0].value, 0);
    values.Clear();
    EXPECT_EQ(Fragile::live, 0);
    EXPECT_TRUE(values.IsEmpty());
}

TEST(PagedArrayTest, CopiesMovesAndSwaps) {
    const PagedArray<UniString, 2> original = {LongText("alpha"), LongText("beta"), LongText("gamma")};
    PagedArray<UniString, 2> copy = original;
    EXPECT_TRUE(copy == original);
    // A copy must be independent: changing copy[0] leaves original untouched.
    copy[0] = LongText("changed");
    EXPECT_EQ(original[0], LongText("alpha"));
    EXPECT_FALSE(copy == original);

    PagedArray<UniString, 2> assigned = {LongText("old")};
    assigned = original;
    EXPECT_TRUE(assigned == original);
    // Through the alias, both the copy assignment and the move assignment take the array itself as
    // their source, and both must keep its three entries.
    PagedArray<UniString, 2>& alias = assigned;
    assigned = alias;
    EXPECT_TRUE(assigned == original);
    assigned = std::move(alias);
    EXPECT_TRUE(assigned == original);

    PagedArray<UniString, 2> moved(std::move(assigned));
    EXPECT_TRUE(moved == original);
    // A moved-from array is expected to be empty and still usable for appends.
    EXPECT_TRUE(assigned.IsEmpty());
    assigned.Append(LongText("reused"));
    EXPECT_EQ(assigned[0], LongText("reused"));

    PagedArray<UniString, 2> target = {LongText("target")};
    target = std::move(moved);
    EXPECT_TRUE(target == original);
    EXPECT_TRUE(moved.IsEmpty());

    // Swap exchanges the whole contents: target takes the single reused entry and assigned takes
    // the three originals.
    target.Swap(assigned);
    EXPECT_EQ(target.GetSize(), 1u);
    EXPECT_EQ(target[0], LongText("reused"));
    EXPECT_TRUE(assigned == original);
}

TEST(PagedArrayTest, BoolArrayHoldsRealBools) {
    PagedArray<bool, 8> flags = {false, false, false};
    // The subscript must yield a real bool&, unlike the proxy of std::vector<bool>, and the
    // entries must sit as consecutive bools behind GetData.
    static_assert(std::is_same_v<decltype(flags[0]), bool&>);
    bool& middle = flags[1];
    middle = true;
    EXPECT_EQ(&flags[1], flags.GetData() + 1);
    const bool* data = flags.GetData();
    EXPECT_FALSE(data[0]);
    EXPECT_TRUE(data[1]);
    EXPECT_FALSE(data[2]);
}

TEST(PagedArrayTest, CountedElementsKeepTheirCounts) {
    int destroyed = 0;
    struct Item {
        explicit Item(int* counter) : destroyed(counter) {}
        ~Item() { ++*destroyed; }
        int* destroyed;
    };
    using ItemRef = QX::Ref<Item, QX::Counter>;
    ItemRef item = QX::MakeRef<Item, QX::Counter>(&destroyed);
    {
        PagedArray<ItemRef, 2> refs;
        for (int i = 0; i < 10; ++i) {
            refs.Append(item);  // grows 2 -> 4 -> 8 -> 16 on the way
        }
        // 11 is the local item plus the ten entries; relocating the entries while the array grows
        // must leave no extra counts.
        EXPECT_EQ(item.GetCount(), 11u);
        {
            const PagedArray<ItemRef, 2> copy = refs;
            // The copy adds ten more references: 11 + 10 = 21. The count falls back to 11 when the
            // copy leaves scope.
            EXPECT_EQ(item.GetCount(), 21u);
        }
        EXPECT_EQ(item.GetCount(), 11u);
        refs.SetSize(3);
        // SetSize(3) drops seven entries: 11 - 7 = 4.
        EXPECT_EQ(item.GetCount(), 4u);
    }
    // Destroying the array releases its three entries, so only item is left, and the Item lives on
    // until item.Release().
    EXPECT_EQ(item.GetCount(), 1u);
    EXPECT_EQ(destroyed, 0);
    item.Release();
    EXPECT_EQ(destroyed, 1);

    // A hundred long texts pass through many growths from a start of 4, and each must still read
    // back at its position.
    PagedArray<UniString, 4> texts;
    for (int i = 0; i < 100; ++i) {
        texts.Append(LongText(std::to_string(i).c_str()));
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(texts[static_cast<std::size_t>(i)], LongText(std::to_string(i).c_str()));
    }
}

TEST_F(FragileTest, FailedGrowthLeavesTheArrayIntact) {
    PagedArray<Fragile, 4> values;
    for (int i = 0; i < 4; ++i) {
        values.Emplace(i);
    }
    // Four entries fill the capacity, so appending extra forces a growth, and the copies in that
    // growth are budgeted to fail.
    ASSERT_EQ(values.GetCapacity(), 4u);
    const Fragile extra(9);
    Fragile::copiesLeft = 2;  // the copy of `extra` and one relocation succeed
    {
        TestSupport::AllocationCounting counting;
        // The third copy, which is the second relocation, throws; the new storage must be released
        // again, as equal allocation and deallocation counts show.
        EXPECT_THROW(values.Append(extra), std::runtime_error);
        counting.Stop();
        EXPECT_EQ(counting.GetAllocations(), counting.GetDeallocations());
    }
    Fragile::copiesLeft = INT_MAX;
    // The five live instances are the four entries and extra, so the copy of extra and the
    // relocated entry must have been destroyed.
    EXPECT_EQ(Fragile::live, 5);
    ASSERT_EQ(values.GetSize(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(values[static_cast<std::size_t>(i)].value, i);
    }
}

TEST_F(FragileTest, FailedCopyConstructionLeaksNothing) {
    using FragileArray = PagedArray<Fragile, 4>;
    FragileArray values;
    for (int i = 0; i < 4; ++i) {
        values.Emplace(i);
    }
    // Two of the four entry copies succeed and the third throws; those two must be destroyed and
    // the partly filled storage freed, which leaves only the four originals live.
    Fragile::copiesLeft = 2;
    TestSupport::AllocationCounting counting;
    EXPECT_THROW(FragileArray copy(values), std::runtime_error);
    counting.Stop();
    EXPECT_EQ(counting.GetAllocations(), counting.GetDeallocations());
    EXPECT_EQ(Fragile::live, 4);
}

TEST_F(FragileTest, FailedListConstructionLeaksNothing) {
    // The three temporaries initialise the list directly. Copying them into the array spends the
    // budget of 1 on the first copy, and the second copy throws; afterwards every temporary and
    // every copy must be gone.
    Fragile::copiesLeft = 1;
    TestSupport::AllocationCounting counting;
    EXPECT_THROW((PagedArray<Fragile, 2>{Fragile(1), Fragile(2), Fragile(3)}), std::runtime_error);
    counting.Stop();
    EXPECT_EQ(counting.GetAllocations(), counting.GetDeallocations());
    EXPECT_EQ(Fragile::live, 0);
}

}  // namespace
