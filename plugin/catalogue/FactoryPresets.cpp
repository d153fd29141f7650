/*
 * Holds the built-in presets as one constant table and gives the forms in which an entry is used:
 * found by name, spread into parameter IDs with values, or named by a slug. The lookup hands out
 * pointers into the table itself, while the other two build new objects from what they are given.
 */
#include "FactoryPresets.h"

namespace tarnix::presets
{
// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid. An entry's values are matched by position: input and output
// exchanged by mistake would still compile.
const std::vector<FactoryPreset>& factoryPresets()
{
    // Values sit on the parameters' 0.01 grid, so a preset restores exactly.
    //   name, description,
    //   { input, output, age, hiss, dust, movement, track, mono, clip }
    // clang-format off
    static const std::vector<FactoryPreset> presets {
        { "Just a Little Age", "A touch of midrange warmth, a faint hiss and the odd speck of dust: age you feel more than hear",
          { 0.0f, 0.0f, 6.0f, 10.0f, -16.0f, 1.0f, true, false, true } },
        { "Dusty LP", "A well-loved vinyl record: soft crackle and light surface hiss over a lightly coloured track",
          { 0.0f, 0.0f, 8.0f, 10.0f, 8.0f, 1.0f, true, false, true } },
        { "Clean Crackle", "Vinyl crackle over an untouched track: no colour, no hiss",
          { 0.0f, 0.0f, 0.0f, -30.0f, 6.0f, 0.0f, true, false, true } },
        { "Worn Shellac", "A 78 on a gramophone: narrow mono midrange, loud crackle and hiss",
          { 0.0f, 0.0f, 24.0f, 22.0f, 12.0f, 4.0f, true, true, true } },
        { "Wax Cylinder", "The oldest recordings: only the midrange left, under heavy wavering hiss and crackle",
          { 4.0f, 0.0f, 30.0f, 24.0f, 18.0f, 9.0f, true, true, true } },
        { "Cassette Hiss", "A dubbed tape: warm mids and a steady hiss that breathes",
          { 3.0f, -3.0f, 12.0f, 28.0f, -30.0f, 5.0f, true, false, true } },
        { "Warm Tape Drive", "Driven midrange saturation with next to no noise: colour without hiss",
          { 8.0f, -6.0f, 18.0f, 8.0f, -30.0f, 0.0f, true, false, true } },
        { "Lo-Fi Beat Dust", "Crackle and hiss under drums and keys, the bed of a lo-fi beat",
          { 0.0f, -1.0f, 14.0f, 22.0f, 4.0f, 3.0f, true, false, true } },
        { "AM Radio Voice", "A mono voice squeezed into the midrange and driven, with static underneath",
          { 6.0f, -2.0f, 30.0f, 20.0f, -6.0f, 2.0f, true, true, true } },
        { "Blown Speaker", "A tiny speaker pushed too far: overdriven, squashed midrange",
          { 20.0f, -10.0f, 30.0f, -30.0f, -30.0f, 0.0f, true, false, true } },
        { "Tape Noise Bed", "Tape hiss alone, slowly moving, to layer under a mix (Track off)",
          { 0.0f, 10.0f, 0.0f, 30.0f, -30.0f, 4.0f, false, false, true } },
        { "Vinyl Noise Bed", "Vinyl crackle and surface hiss alone, to layer under a mix (Track off)",
          { 0.0f, 0.0f, 0.0f, 24.0f, 12.0f, 0.0f, false, false, true } },
    };
    // clang-format on

    return presets;
}

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    // Spaces inside the name must still match. The first match in table order wins, so two names
    // differing only in case would leave the second one out of reach.
    const auto wanted = name.trim();

    for (const auto& preset : factoryPresets())
        if (wanted.equalsIgnoreCase (preset.name))
            return &preset;

    return nullptr;
}

std::vector<std::pair<juce::String, float>> parameterValues (const Settings& settings)
{
    std::vector<std::pair<juce::String, float>> values;

    // Walking the parameter table means that a row added there is included here without a change.
    for (const auto& row : KestroParameters::parameterTable)
        values.emplace_back (row.id, settings.get (row.param));

    return values;
}

juce::String slugOf (const FactoryPreset& preset)
{
    // A run of other characters becomes a single dash, and none is written at the start. "Take 2
    // (Loud)" grows to "take-2-loud-": the bracket after the space adds nothing, as a dash is
    // already there.
    juce::String slug;

    for (const auto c : juce::String (preset.name).toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            slug << juce::String::charToString (c);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug << "-";
    }

    // Removes the dash that closing punctuation leaves. A name without a letter or digit gives an
    // empty slug.
    return slug.trimCharactersAtEnd ("-");
}
} // namespace tarnix::presets
