#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Every parameter, once. The processor's layout, the editor's widgets and help
// line, tarnix-render's listing and --set, and the catalogue tests read it.
// The IDs are stored in saved states: changing one breaks every project saved
// before. The order is the order hosts list the parameters in.
namespace KestroParameters
{
// Names the rows, for the code that uses one parameter (a stage's setting).
enum class Param : int
{
    input,
    output,
    age,
    hissVolume,
    dustVolume,
    movement,
    track,
    mono,
    clip
};

// Where the editor puts the control: a fader at the sides, a dial in the
// middle row, or a switch along the bottom.
enum class EditorGroup : int
{
    fader,
    dial,
    toggle
};

struct ParameterRow
{
    Param param;
    const char* id;
    std::uint32_t clapId; // the CLAP plug-in's clap_id, stored in hosts' projects like id
    const char* name;
    float min, max, step, defaultValue; // a switch: 0, 1, 1 and 0 or 1
    const char* unit;                   // shown by tarnix-render; the plug-in shows bare numbers
    const char* help;                   // the editor's help line
    const char* purpose;                // tarnix-render --list-parameters
    EditorGroup group;

    constexpr bool isSwitch() const noexcept { return group == EditorGroup::toggle; }
};

inline constexpr ParameterRow parameterTable[] = {
    { Param::input, "inputID", 0x7101, "Input", -20.0f, 20.0f, 0.01f, 0.0f, "dB",
      "Controls the gain of the signal coming into the plugin. Positive values will increase distortion if the Track button is on.",
      "level into the effect", EditorGroup::fader },
    { Param::output, "outputID", 0x7102, "Output", -20.0f, 20.0f, 0.01f, 0.0f, "dB",
      "Controls the volume of the signal coming out of the plugin (master volume).",
      "level after the effect", EditorGroup::fader },
    { Param::age, "driveID", 0x7103, "Age", 0.0f, 30.0f, 0.01f, 30.0f, "",
      "Constrains the frequency response while distorting the mid range to model vintage audio recordings.",
      "mid-range saturation around 600 Hz", EditorGroup::dial },
    { Param::hissVolume, "hissVolumeID", 0x7104, "Hiss Volume", -30.0f, 30.0f, 0.01f, 0.0f, "dB",
      "Controls the volume of synthesized noise modeling the hiss of tape and vintage audio equiptment.",
      "tape hiss level", EditorGroup::dial },
    { Param::dustVolume, "dustVolumeID", 0x7105, "Dust Volume", -30.0f, 30.0f, 0.01f, 0.0f, "dB",
      "Controls the volume of synthesized crackle to model vinyl dust and dirty potentiometers.",
      "vinyl dust (crackle) level", EditorGroup::dial },
    { Param::movement, "vinylLFOID", 0x7106, "Movement", 0.0f, 10.0f, 0.01f, 0.0f, "",
      "Contols the frequency of an LFO modulating the amplitued of the hiss.",
      "random movement of the hiss", EditorGroup::dial },
    { Param::track, "sourceModeID", 0x7107, "Track", 0.0f, 1.0f, 1.0f, 1.0f, "",
      "Toggles the input from the DAW track on and off. Off means you only hear the hiss and dust. Some DAWs require audio for this to run, though. Try kick-starting with an audio clip if it doesn't work.",
      "on: noise over the input; off: noise only", EditorGroup::toggle },
    // Old states know this switch as "modeID".
    { Param::mono, "modeID", 0x7108, "Mono", 0.0f, 1.0f, 1.0f, 0.0f, "",
      "Sums the signal to mono in case you REALLY want that old-school recording vibe.",
      "on: both channels carry the average of the two", EditorGroup::toggle },
    { Param::clip, "safeClipID", 0x7109, "Clip", 0.0f, 1.0f, 1.0f, 1.0f, "",
      "Limits the output volume of the plugin with a hard clipper so that nothing blows up.",
      "clip peaks at 0.97 (-0.26 dBFS)", EditorGroup::toggle },
};

inline constexpr std::size_t parameterCount = sizeof (parameterTable) / sizeof (parameterTable[0]);

namespace detail
{
constexpr bool rowsFollowTheirNames()
{
    for (std::size_t i = 0; i < parameterCount; ++i)
        if ((std::size_t) parameterTable[i].param != i)
            return false;

    return true;
}
} // namespace detail

static_assert (detail::rowsFollowTheirNames(), "each row must stand at the position of its Param");

namespace detail
{
constexpr bool clapIdsAreUnique()
{
    for (std::size_t i = 0; i < parameterCount; ++i)
        for (std::size_t j = i + 1; j < parameterCount; ++j)
            if (parameterTable[i].clapId == parameterTable[j].clapId)
                return false;

    return true;
}
} // namespace detail

static_assert (detail::clapIdsAreUnique(), "a clap_id names one parameter");

constexpr const ParameterRow& rowOf (Param param) noexcept
{
    return parameterTable[(std::size_t) param];
}

// The row with this stored ID, or nullptr.
inline const ParameterRow* findRow (const char* id) noexcept
{
    for (const auto& row : parameterTable)
        if (std::strcmp (row.id, id) == 0)
            return &row;

    return nullptr;
}

// The row with this clap_id, or nullptr.
constexpr const ParameterRow* findClapRow (std::uint32_t clapId) noexcept
{
    for (const auto& row : parameterTable)
        if (row.clapId == clapId)
            return &row;

    return nullptr;
}
} // namespace KestroParameters
