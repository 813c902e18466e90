// TestSupport::AllocationCounting: counts the bytes that the current thread asks the heap for while an
// instance is alive, so that a test can bound what a decode of hostile input reserves, and the most that
// the heap held for the thread at once, which the parser's memory benchmark reports. It needs no test
// framework: a program that links AllocationCounting.cpp has its heap counted.
//
// Both ways into the heap are counted: the replacement operators new of the test program, and malloc,
// calloc and realloc, which the library's byte buffers use (through the sanitizers' allocation hooks in
// sanitizer builds, through replacements that forward to the C library otherwise). Other threads, and
// this thread outside an instance's life, pass through uncounted.
//
//   TestSupport::AllocationCounting counting;
//   codec.Decode(input, message);
//   EXPECT_LE(counting.GetBytes(), limit);
#pragma once

#include <cstddef>

namespace TestSupport {

class AllocationCounting final {
public:
    AllocationCounting() noexcept;
    ~AllocationCounting();
    AllocationCounting(const AllocationCounting&) = delete;
    AllocationCounting& operator=(const AllocationCounting&) = delete;

    // Bytes requested since construction; a realloc counts with its whole new size.
    [[nodiscard]] std::size_t GetBytes() const noexcept;
    // The largest single request since construction.
    [[nodiscard]] std::size_t GetLargest() const noexcept;
    // Calls of operator new, and of operator delete on memory, since construction.
    [[nodiscard]] std::size_t GetAllocations() const noexcept;
    [[nodiscard]] std::size_t GetDeallocations() const noexcept;
    // Every request to the heap since construction, through operator new, malloc, calloc or realloc.
    [[nodiscard]] std::size_t GetRequests() const noexcept;
    // The most by which the blocks that this thread took from the heap, less those it gave back, exceeded
    // what they were at construction: each block counts with its usable size (with the size asked for
    // under the sanitizers). Over-aligned allocations are not seen.
    [[nodiscard]] std::size_t GetPeak() const noexcept;
    // Stops counting early; the numbers stay readable.
    void Stop() noexcept;
};

}  // namespace TestSupport
