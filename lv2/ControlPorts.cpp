/*
 * Turns port values into parameter changes by comparing each connected port with the value last
 * seen on it.
 */
#include "ControlPorts.h"

namespace tarnix::lv2
{
std::size_t ControlPorts::read (Changes& changes) noexcept
{
    const auto keep = keepNext.exchange (false, std::memory_order_acquire);
    std::size_t count = 0;

    for (std::size_t row = 0; row < ports.size(); ++row)
    {
        if (ports[row] == nullptr)
            continue;

        const auto value = *ports[row];

        if (value == seen[row])
            continue;

        // Recorded before keep is tested, so a value held back now is not applied by the next
        // read.
        seen[row] = value;

        if (keep)
            continue;

        if (const auto usable = usableValue (KestroParameters::parameterTable[row], value))
            changes[count++] = { row, *usable, 0 };
    }

    return count;
}
} // namespace tarnix::lv2
