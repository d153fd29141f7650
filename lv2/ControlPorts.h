#pragma once

#include "PluginInstance.h"
#include "PortValue.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <limits>

namespace tarnix::lv2
{
// The nine parameter ports as the host fills them. A port whose value differs
// from the last one seen on it is a change; before the first read every port
// counts as changed, so the host's values all apply.
//
// Threads: connect and read belong to the audio thread (LV2's audio class);
// keepPresentValues may come from the thread that restores a state and only
// raises a flag the next read takes.
class ControlPorts
{
public:
    using Changes = std::array<core::ParameterChange, KestroParameters::parameterCount>;

    ControlPorts() noexcept { seen.fill (std::numeric_limits<float>::quiet_NaN()); }

    void connect (std::size_t row, const float* port) noexcept { ports[row] = port; }

    // Reads every connected port once and writes the changes, at time 0, into
    // changes; returns how many there are.
    std::size_t read (Changes& changes) noexcept;

    // A state was loaded: its values stand until a port moves. The next read
    // takes the ports' present values as seen without applying them (hosts
    // set the ports before they restore the state, and states saved by the
    // JUCE-built 1.0.0 come with no port values at all).
    void keepPresentValues() noexcept { keepNext.store (true, std::memory_order_release); }

private:
    std::array<const float*, KestroParameters::parameterCount> ports {};
    std::array<float, KestroParameters::parameterCount> seen {};
    std::atomic<bool> keepNext { false };
};
} // namespace tarnix::lv2
