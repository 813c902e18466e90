// The counting behind TestSupport::AllocationCounting: replacement operators new and delete for the whole
// program, and a hook on malloc, calloc, realloc and free.
//
// Every non-aligned operator new is replaced, and each allocation is released by its own family (malloc and
// free), which keeps AddressSanitizer's allocation-mismatch checks quiet. An operator new counts its request
// itself and hides the malloc underneath it from the hook, so nothing is counted twice. What the heap holds
// is followed at the malloc level, where every block passes, operator new's included.
#include "Support/AllocationCounting.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEST_SUPPORT_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TEST_SUPPORT_SANITIZED_HEAP 1
#endif
#endif

namespace {

constinit thread_local bool counting = false;
// Set while an operator new calls malloc, which it has counted already. Volatile: a compiler that knows
// malloc reads no program variable would otherwise drop the store before the call.
constinit thread_local volatile bool insideNew = false;
constinit thread_local std::size_t countedBytes = 0;
constinit thread_local std::size_t largest = 0;
constinit thread_local std::size_t allocations = 0;
constinit thread_local std::size_t requests = 0;
constinit thread_local std::size_t deallocations = 0;
// What the heap holds for this thread, from zero at the start of counting; a block given back that was
// taken before makes it negative.
constinit thread_local std::ptrdiff_t held = 0;
constinit thread_local std::ptrdiff_t peak = 0;

void Note(std::size_t size) noexcept {
    if (counting && !insideNew) {
        ++requests;
        countedBytes += size;
        largest = std::max(largest, size);
    }
}

void Hold(std::size_t size) noexcept {
    if (counting) {
        held += static_cast<std::ptrdiff_t>(size);
        peak = std::max(peak, held);
    }
}

void Release(std::size_t size) noexcept {
    if (counting) {
        held -= static_cast<std::ptrdiff_t>(size);
    }
}

void* Allocate(std::size_t size) noexcept {
    Note(size);
    if (counting) {
        ++allocations;
    }
    insideNew = true;
    void* memory = std::malloc(size == 0 ? 1 : size);
    insideNew = false;
    return memory;
}

void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void Deallocate(void* memory) noexcept {
    if (memory == nullptr) {
        return;
    }
    if (counting) {
        ++deallocations;
    }
    std::free(memory);
}

}  // namespace

#ifdef TEST_SUPPORT_SANITIZED_HEAP

// The sanitizers own malloc; they report each allocation and release to an installed hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" int __sanitizer_get_ownership(const volatile void* memory);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* memory);

namespace {

void MallocHook(const volatile void*, std::size_t size) {
    Note(size);
    Hold(size);
}
// The size of a block is asked only of a block that the sanitizer still counts as allocated: asking of
// any other stops the program.
void FreeHook(const volatile void* memory) {
    if (counting && __sanitizer_get_ownership(memory) != 0) {
        Release(__sanitizer_get_allocated_size(memory));
    }
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook);

}  // namespace

#else

// The C library's own entry points, under the names it exports for programs that replace malloc.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);
extern "C" void __libc_free(void* memory);

namespace {

// The usable size of a block, asked only while counting: the call is not free.
std::size_t HeldSize(void* memory) noexcept {
    return counting && memory != nullptr ? malloc_usable_size(memory) : 0;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    Note(size);
    void* memory = __libc_malloc(size);
    Hold(HeldSize(memory));
    return memory;
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    Note(count * size);
    void* memory = __libc_calloc(count, size);
    Hold(HeldSize(memory));
    return memory;
}
extern "C" void* realloc(void* memory, std::size_t size) {
    Note(size);
    const std::size_t before = HeldSize(memory);
    void* moved = __libc_realloc(memory, size);
    // A failed realloc keeps the old block; a realloc to size 0 frees it and answers null.
    if (moved != nullptr || size == 0) {
        Release(before);
        Hold(HeldSize(moved));
    }
    return moved;
}
extern "C" void free(void* memory) {
    Release(HeldSize(memory));
    __libc_free(memory);
}

#endif

namespace TestSupport {

AllocationCounting::AllocationCounting() noexcept {
    countedBytes = 0;
    largest = 0;
    allocations = 0;
    requests = 0;
    deallocations = 0;
    held = 0;
    peak = 0;
    counting = true;
}

AllocationCounting::~AllocationCounting() {
    counting = false;
}

std::size_t AllocationCounting::GetBytes() const noexcept {
    return countedBytes;
}

std::size_t AllocationCounting::GetLargest() const noexcept {
    return largest;
}

std::size_t AllocationCounting::GetAllocations() const noexcept {
    return allocations;
}

std::size_t AllocationCounting::GetRequests() const noexcept {
    return requests;
}

std::size_t AllocationCounting::GetDeallocations() const noexcept {
    return deallocations;
}

std::size_t AllocationCounting::GetPeak() const noexcept {
    return static_cast<std::size_t>(peak);
}

void AllocationCounting::Stop() noexcept {
    counting = false;
}

}  // namespace TestSupport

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
