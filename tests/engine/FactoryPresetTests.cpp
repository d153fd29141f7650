/*
 * Checks the factory presets first as a table, against the processor's own parameters and the
 * lookup by name, then as saved states that go through a processor and back. Both tests read a
 * preset through parameterValues, as pairs of parameter ID and value.
 */
#include "FactoryPresetState.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarnix::test;
using namespace tarnix::presets;

TEST (FactoryPresets, NamesDescriptionsAndValuesAreUsable)
{
    const auto& presets = factoryPresets();
    // Stops here on a short list, since the loop below would pass on an empty one.
    ASSERT_GE (presets.size(), 10u);

    KestrotarnixAudioProcessor processor;
    std::set<juce::String> names, slugs;
    // Compares whole value lists exactly, so two presets clash only when all their values agree in
    // order.
    std::set<std::vector<float>> settings;

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        const juce::String name (preset.name), description (preset.description);

        // Names become file names and URIs, and --preset finds them in any case.
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << "two presets share the name";
        EXPECT_TRUE (slugs.insert (slugOf (preset)).second) << "two presets share the URI " << slugOf (preset);
        EXPECT_EQ (name, name.trim());
        EXPECT_EQ (juce::File::createLegalFileName (name), name);
        // Compares addresses: the lookup must return the entry in the list itself, despite the
        // added spaces and capitals.
        EXPECT_EQ (findFactoryPreset (" " + name.toUpperCase() + " "), &preset);

        EXPECT_GT (description.length(), 20);
        EXPECT_FALSE (description.containsAnyOf ("\n\r\"\\")) << description;

        std::vector<float> values;

        for (const auto& [id, value] : parameterValues (preset.settings))
        {
            auto* parameter = processor.treeState.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const auto range = parameter->getNormalisableRange();
            EXPECT_TRUE (value >= range.start && value <= range.end) << id << " = " << value;
            // The conversion snaps to the parameter's steps: with steps of 0.5, a value of 4.3
            // would come back as 4.5 and fail.
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->convertTo0to1 (value)), value) << id << ": not a value the parameter can hold";
            values.push_back (value);
        }

        EXPECT_EQ (values.size(), 9u);
        EXPECT_TRUE (settings.insert (values).second) << "the same settings as another preset";
    }

    EXPECT_EQ (findFactoryPreset ("No Such Preset"), nullptr);
    EXPECT_EQ (findFactoryPreset (""), nullptr);
}

TEST (FactoryPresets, StateIsWhatTheProcessorSavesForThoseValues)
{
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto state = factoryPresetState (preset);

        // A new processor for each preset, so no value left by the one before can hide a missing
        // one.
        KestrotarnixAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());

        for (const auto& [id, value] : parameterValues (preset.settings))
            EXPECT_FLOAT_EQ (getParameter (restored, id), value) << id;

        // Saved again, the restored processor writes the very same bytes.
        juce::MemoryBlock resaved;
        restored.getStateInformation (resaved);
        // Stricter than the values above: size, layout and anything else in the state must match
        // too.
        EXPECT_TRUE (resaved == state);
    }
}
