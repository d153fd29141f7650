#pragma once

#include <cstddef>

namespace tarnix::test
{
// Counts heap allocations made on the calling thread while a scope is alive.
// Global operator new is replaced for the whole test program; it only counts
// when the current thread has armed it.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    size_t count() const;

private:
    size_t startCount;
};
} // namespace tarnix::test
