#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace tarnix::clap
{
// A fixed ring for one writer thread and one reader thread: no lock, no
// allocation. A full ring refuses the item.
template <typename T, std::size_t capacity>
class SpscRing
{
public:
    bool push (const T& item) noexcept
    {
        const auto w = writePos.load (std::memory_order_relaxed);
        if (w - readPos.load (std::memory_order_acquire) == capacity)
            return false;

        items[w % capacity] = item;
        writePos.store (w + 1, std::memory_order_release);
        return true;
    }

    bool pop (T& item) noexcept
    {
        const auto r = readPos.load (std::memory_order_relaxed);
        if (r == writePos.load (std::memory_order_acquire))
            return false;

        item = items[r % capacity];
        readPos.store (r + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, capacity> items {};
    std::atomic<std::size_t> writePos { 0 }, readPos { 0 };
};
} // namespace tarnix::clap
