/*
 * Turns raw host events into checked parameter changes: readParameterChange tests the header,
 * finds the row by id and passes the value through usableValue, giving nothing at the first step
 * that fails.
 */
#include "ParameterEvents.h"

#include <algorithm>
#include <cmath>

namespace tarnix::clap
{
std::optional<float> usableValue (const KestroParameters::ParameterRow& row, double value) noexcept
{
    // Must come before the clamp, which would let NaN through and turn an infinity into a limit.
    if (! std::isfinite (value))
        return std::nullopt;

    value = std::clamp (value, (double) row.min, (double) row.max);

    // With a range of 0 to 1, 0.9 becomes 0 and 1.7, already clamped, stays 1.
    if (row.isSwitch())
        value = std::trunc (value);

    return (float) value;
}

std::optional<ParameterChange> readParameterChange (const clap_event_header_t* event) noexcept
{
    // The size is tested before the cast below reads beyond the header.
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE
        || event->size < sizeof (clap_event_param_value_t))
        return std::nullopt;

    // The cookie is ours to set and we set none: the id alone names the parameter.
    const auto& paramEvent = *reinterpret_cast<const clap_event_param_value_t*> (event);
    const auto* row = KestroParameters::findClapRow (paramEvent.param_id);

    if (row == nullptr)
        return std::nullopt;

    const auto value = usableValue (*row, paramEvent.value);

    if (! value)
        return std::nullopt;

    return ParameterChange { (std::size_t) row->param, *value, event->time };
}

std::uint32_t eventCount (const clap_input_events_t* events) noexcept
{
    return events != nullptr && events->size != nullptr && events->get != nullptr ? events->size (events) : 0;
}
} // namespace tarnix::clap
