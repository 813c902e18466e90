// QXTest::AllocationCounting: counts what the current thread allocates with operator new while an
// instance is alive, so tests can bound the memory an operation asks for.
//
// The replacement operators new and delete live in AllocationCounting.cpp and count only while the
// thread-local flag is set; all other allocations pass through unchanged.
//
//   QXTest::AllocationCounting counting;
//   input.ReadString();
//   EXPECT_LE(counting.GetBytes(), limit);
#pragma once

#include <cstddef>

namespace QXTest {

class AllocationCounting final {
public:
    AllocationCounting() noexcept;
    ~AllocationCounting();
    AllocationCounting(const AllocationCounting&) = delete;
    AllocationCounting& operator=(const AllocationCounting&) = delete;

    // Bytes requested from operator new since construction.
    std::size_t GetBytes() const noexcept;
    std::size_t GetAllocations() const noexcept;
    std::size_t GetDeallocations() const noexcept;
    // Stops counting early; the numbers stay readable.
    void Stop() noexcept;
};

}  // namespace QXTest
