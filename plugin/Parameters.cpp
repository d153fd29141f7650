/*
 * Sorts the parameter table into switch and slider records, keeping table order within each list.
 */
#include "Parameters.h"

namespace KestroParameters
{
Params::Params()
{
    for (const auto& row : parameterTable)
    {
        if (row.isSwitch())
        {
            // Any default other than 0 starts the switch on.
            buttonParams.push_back ({ row.id, row.name, row.defaultValue != 0.0f });
            continue;
        }

        const SliderParameterData slider { row.id, row.name, row.min, row.max, row.defaultValue, kNoSkew, 0.0f, kFloat, row.step };
        // Each slider is stored twice: here and in its group's list.
        sliderParams.push_back (slider);
        (row.group == EditorGroup::fader ? ioSliderParams : mainSliderParams).push_back (slider);
    }
}
} // namespace KestroParameters
