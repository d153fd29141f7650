/*
 * Replaces the program's global operator new and delete so that heap allocations can be counted
 * per thread. The new operators go through one allocating function, which counts only while a
 * ScopedAllocationCount is alive on the calling thread. A scope notes the running total when it
 * starts and reports the difference, so the total is never reset.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#ifdef _WIN32
 #include <malloc.h>
#endif

namespace
{
// A depth rather than a flag, so that the end of an inner scope leaves an outer one still
// counting.
thread_local int armedDepth = 0;
thread_local size_t allocationsOnThisThread = 0;

void* countedAllocation (std::size_t size, std::size_t alignment = 0)
{
    // Counted before the memory is requested, so a failed attempt counts too.
    if (armedDepth > 0)
        ++allocationsOnThisThread;

    // malloc may return null for zero bytes, which the throwing operators would take for exhausted
    // memory.
    if (size == 0)
        size = 1;

    void* result = nullptr;

    if (alignment > alignof (std::max_align_t))
    {
#ifdef _WIN32
        result = _aligned_malloc (size, alignment);
#else
        // posix_memalign reports failure by its return value, so the pointer is set to null for
        // the callers' check.
        if (posix_memalign (&result, alignment, size) != 0)
            result = nullptr;
#endif
    }
    else
    {
        result = std::malloc (size);
    }

    return result;
}

// Windows frees over-aligned blocks with a function of their own.
void alignedFree (void* p) noexcept
{
#ifdef _WIN32
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

namespace tarnix::test
{
// With scopes opened at totals 5 and 7, a total of 9 gives counts of 4 and 2.
ScopedAllocationCount::ScopedAllocationCount() : startCount (allocationsOnThisThread) { ++armedDepth; }
ScopedAllocationCount::~ScopedAllocationCount() { --armedDepth; }
size_t ScopedAllocationCount::count() const { return allocationsOnThisThread - startCount; }
} // namespace tarnix::test

void* operator new (std::size_t size)
{
    if (auto* p = countedAllocation (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = countedAllocation (size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = countedAllocation (size, (std::size_t) alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = countedAllocation (size, (std::size_t) alignment))
        return p;
    throw std::bad_alloc();
}

// Deletes without an alignment receive malloc blocks; those with one use alignedFree, because
// _aligned_malloc memory must not reach free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { alignedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { alignedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { alignedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { alignedFree (p); }
