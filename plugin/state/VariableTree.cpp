/*
 * Builds a new tree on each call: a "Variables" root holding one group named "Vars", whose "width"
 * and "height" entries both start at 0.0.
 */
#include "ParameterState.h"

namespace tarnix::state
{
juce::ValueTree makeVariableTree()
{
    juce::ValueTree variables ("Variables");
    juce::ValueTree group ("Group");
    group.setProperty ("name", "Vars", nullptr);

    for (const auto* id : { "width", "height" })
    {
        juce::ValueTree parameter ("Parameter");
        parameter.setProperty ("id", id, nullptr);
        parameter.setProperty ("value", 0.0, nullptr);
        group.appendChild (parameter, nullptr);
    }

    variables.appendChild (group, nullptr);
    return variables;
}
} // namespace tarnix::state
