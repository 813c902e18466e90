// The allocation counter that the memory tests and the parser's memory benchmark rely on: requests add up
// whether or not they are given back, while the peak follows what is held at once, through operator new and
// malloc alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "Support/AllocationCounting.h"

namespace {

constexpr std::size_t Block = 1 << 20;

// Keeps the compiler from dropping an allocation that nothing reads.
void* volatile sink = nullptr;

void* TakeWithNew() {
    sink = ::operator new(Block);
    return sink;
}

void* TakeWithMalloc() {
    sink = std::malloc(Block);
    return sink;
}

}  // namespace

TEST(AllocationCountingTest, PeakFollowsWhatIsHeldAtOnce) {
    struct Case {
        const char* name;
        void* (*take)();
        void (*give)(void*);
    };
    const Case cases[] = {
        {"operator new", TakeWithNew, [](void* memory) { ::operator delete(memory); }},
        {"malloc", TakeWithMalloc, [](void* memory) { std::free(memory); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TestSupport::AllocationCounting counting;
        // One block after another: four blocks asked for, never more than one held.
        for (int i = 0; i < 4; ++i) {
            row.give(row.take());
        }
        const std::size_t oneAtATime = counting.GetPeak();
        EXPECT_GE(counting.GetBytes(), 4 * Block);
        EXPECT_GE(oneAtATime, Block);
        EXPECT_LT(oneAtATime, 2 * Block);
        // Three blocks held together.
        void* held[3] = {row.take(), row.take(), row.take()};
        for (void* memory : held) {
            row.give(memory);
        }
        counting.Stop();
        EXPECT_GE(counting.GetPeak(), 3 * Block);
        EXPECT_LT(counting.GetPeak(), 4 * Block);
        EXPECT_GE(counting.GetBytes(), 7 * Block);
    }
}
