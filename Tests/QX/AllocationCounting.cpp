// Replacement operators new and delete for the whole test program; they count for QXTest::AllocationCounting.
//
// Every non-aligned form is replaced so that each allocation is released by its own family (malloc and
// free), which keeps AddressSanitizer's allocation-mismatch checks quiet. Aligned forms stay the runtime's.
#include "AllocationCounting.h"

#include <cstdlib>
#include <new>

namespace {

// The flags and counters are thread_local, so only allocations made on the thread that built an
// AllocationCounting are counted; allocations on other threads, such as a test's worker thread,
// pass through uncounted.
constinit thread_local bool counting = false;
constinit thread_local std::size_t countedBytes = 0;
constinit thread_local std::size_t countedAllocations = 0;
constinit thread_local std::size_t countedDeallocations = 0;

// Counts the size the caller asked for, not the size handed to malloc. A zero-byte request adds 0
// bytes and one allocation, and malloc(1) is used so that it still gets a distinct, usable
// pointer.
void* Allocate(std::size_t size) noexcept {
    if (counting) {
        countedBytes += size;
        ++countedAllocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}

// Used by the throwing forms of new. The request is counted before malloc runs, so a request that
// fails and throws bad_alloc still appears in the totals.
void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// Returning on null before counting keeps delete of a null pointer out of the deallocation count.
void Deallocate(void* memory) noexcept {
    if (memory == nullptr) {
        return;
    }
    if (counting) {
        ++countedDeallocations;
    }
    std::free(memory);
}

}  // namespace

namespace QXTest {

// Resets all three counters before setting the flag, so each instance starts from zero. A second
// instance on the same thread resets the counts the first one reads, and destroying either
// instance turns counting off.
AllocationCounting::AllocationCounting() noexcept {
    countedBytes = 0;
    countedAllocations = 0;
    countedDeallocations = 0;
    counting = true;
}

AllocationCounting::~AllocationCounting() {
    counting = false;
}

std::size_t AllocationCounting::GetBytes() const noexcept {
    return countedBytes;
}
std::size_t AllocationCounting::GetAllocations() const noexcept {
    return countedAllocations;
}
std::size_t AllocationCounting::GetDeallocations() const noexcept {
    return countedDeallocations;
}
void AllocationCounting::Stop() noexcept {
    counting = false;
}

}  // namespace QXTest

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    Deallocate(memory);
}
void operator delete[](void* memory) noexcept {
    Deallocate(memory);
}
// The size passed to sized delete is ignored: bytes are added only on allocation, so GetBytes
// totals what was requested, never what is still held.
void operator delete(void* memory, std::size_t) noexcept {
    Deallocate(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Deallocate(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Deallocate(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    Deallocate(memory);
}
