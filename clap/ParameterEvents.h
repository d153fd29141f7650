#pragma once

#include "ParameterTable.h"

#include <clap/events.h>

#include <cstddef>
#include <optional>

namespace tarnix::clap
{
struct ParameterChange
{
    std::size_t row;    // in KestroParameters::parameterTable
    float value;        // plain, inside the row's range
    std::uint32_t time; // as the host sent it
};

// A value the parameter can take: NaN and infinities are refused, anything
// else is clamped into the range, and a switch is truncated as CLAP converts
// stepped values. Nothing else: the caller snaps it to the parameter's grid.
std::optional<float> usableValue (const KestroParameters::ParameterRow& row, double value) noexcept;

// A parameter value event for one of our parameters with a usable value; any
// other event (another type or space, an unknown id, a truncated event, an
// unusable value) gives nothing.
std::optional<ParameterChange> readParameterChange (const clap_event_header_t* event) noexcept;

// The number of events in a host's list, 0 for a list that is no list.
std::uint32_t eventCount (const clap_input_events_t* events) noexcept;
} // namespace tarnix::clap
