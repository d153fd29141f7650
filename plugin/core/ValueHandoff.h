#pragma once

#include "ParameterTable.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tarnix::core
{
// Parameter values passed from one thread to another without a lock or a
// queue that could fill: the latest value of each parameter and a bit saying
// it changed. The taker sees every parameter's last value; values overwritten
// before it looked are not needed.
class ValueHandoff
{
public:
    static_assert (KestroParameters::parameterCount <= 32, "one bit per parameter");

    void post (std::size_t row, float value) noexcept
    {
        values[row].store (value, std::memory_order_relaxed);
        changed.fetch_or (1u << row, std::memory_order_release);
    }

    // Calls take (row, value) for every parameter posted since the last call.
    template <typename Take>
    bool takeAll (Take&& take) noexcept
    {
        const auto bits = changed.exchange (0, std::memory_order_acquire);

        for (std::size_t row = 0; row < KestroParameters::parameterCount; ++row)
            if ((bits & (1u << row)) != 0)
                take (row, values[row].load (std::memory_order_relaxed));

        return bits != 0;
    }

    void discard() noexcept { changed.store (0, std::memory_order_release); }

private:
    std::array<std::atomic<float>, KestroParameters::parameterCount> values {};
    std::atomic<std::uint32_t> changed { 0 };

    static_assert (std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free);
};
} // namespace tarnix::core
