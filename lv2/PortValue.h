#pragma once

#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarnix::lv2
{
// A value a control port can set, for the plug-in and its UI alike: NaN and
// infinities are refused, anything else is clamped into the row's range, and
// a switch is on above 0 (the lv2:toggled rule). The core snaps it to the
// parameter's grid.
inline std::optional<float> usableValue (const KestroParameters::ParameterRow& row, float value) noexcept
{
    if (! std::isfinite (value))
        return std::nullopt;

    if (row.isSwitch())
        return value > 0.0f ? row.max : row.min;

    return std::clamp (value, row.min, row.max);
}
} // namespace tarnix::lv2
