// The renderer's parameters (ParameterState, the --set reading) against the
// plug-in's processor: the same values on the same grid, the same states
// accepted, the same bytes saved, the same start of the gains.

#include "RenderTestSupport.h"

#include "CraftedStates.h"
#include "FactoryPresets.h"
#include "ParameterGrid.h"
#include "ParameterSettings.h"
#include "ParameterState.h"
#include "PresetList.h"
#include "RenderEngine.h"

#include <cstring>

using namespace tarnix::test;
namespace render = tarnix::render;

namespace
{
// The processor and the renderer's parameters, taken through the same steps.
struct Pair
{
    KestrotarnixAudioProcessor processor;
    tarnix::state::ParameterState parameters;

    void load (const juce::MemoryBlock& state)
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
        parameters.load (state.getData(), state.getSize());
    }

    // The factory preset as tarnix-render sets it: every parameter, as a host would.
    void setPreset (const char* name)
    {
        const auto& preset = *tarnix::presets::findFactoryPreset (name);
        render::ChosenPreset chosen;
        chosen.factoryName = preset.name;

        for (const auto& [id, value] : tarnix::presets::parameterValues (preset.settings))
            setParameter (processor, id, value);

        render::applyPreset (parameters, chosen);
    }

    juce::Result set (const std::vector<render::ParameterAssignment>& assignments)
    {
        const auto fromProcessor = render::applyAssignments (processor, assignments);
        const auto fromParameters = render::applyAssignments (parameters, assignments);
        EXPECT_EQ (fromProcessor.getErrorMessage(), fromParameters.getErrorMessage());
        return fromParameters;
    }

    // Everything the renderer takes from the parameters, bit for bit.
    void expectSame()
    {
        const auto expected = processor.currentSettings();
        const auto settings = parameters.settings();

        for (const auto& row : KestroParameters::parameterTable)
        {
            const auto a = expected.get (row.param), b = settings.get (row.param);
            EXPECT_EQ (std::memcmp (&a, &b, sizeof (float)), 0) << row.id << ": processor " << a << ", renderer " << b;

            const auto reported = processor.treeState.getParameter (row.id)->getValue();
            EXPECT_EQ (reported, parameters.normalised (row.param)) << row.id;
        }

        EXPECT_EQ (processor.getParameterUpdateCount() != 0, parameters.heardOfChanges());

        const auto saved = save (processor);
        EXPECT_TRUE (saved == parameters.save()) << "the saved states differ";
    }
};

std::vector<juce::File> keptStates()
{
    // Every state the tests keep: crafted (hostile), seeds and the fuzz corpus.
    const auto root = juce::File (TARNIX_CRAFTED_DIR).getParentDirectory();
    std::vector<juce::File> files;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        files.push_back (entry.getFile());

    std::sort (files.begin(), files.end());
    return files;
}
} // namespace

TEST (RenderSettings, EveryKeptStateGivesWhatTheProcessorHas)
{
    const auto files = keptStates();
    ASSERT_GT (files.size(), 300u);
    int accepted = 0;

    for (const auto& file : files)
    {
        juce::MemoryBlock state;
        ASSERT_TRUE (file.loadFileAsData (state));
        SCOPED_TRACE (file.getFileName());

        // On a fresh instance, and over values that all differ from the
        // defaults: a parameter the state leaves out keeps its value.
        for (const auto* start : { "", "Worn Shellac" })
        {
            Pair pair;

            if (*start != 0)
                pair.setPreset (start);

            pair.load (state);
            pair.expectSame();

            // The renderer's order: the state, then --set on top.
            pair.set ({ { "Age", "12.345" }, { "mono", "on" } });
            pair.expectSame();
        }

        accepted += tarnix::state::ParameterState().load (state.getData(), state.getSize()) ? 1 : 0;
    }

    EXPECT_GT (accepted, 100) << "the corpus should hold states that are read";
}

TEST (RenderSettings, SetValuesLandOnTheProcessorsGrid)
{
    // On the 0.01 grid, between two of its points, on the limits, past them
    // and repeated (a value a parameter has already changes nothing).
    const std::vector<std::vector<render::ParameterAssignment>> cases = {
        { { "Age", "12.345" } },
        { { "Age", "12.344999" } },
        { { "Age", "12.3449999" } },
        { { "Age", "0.005" }, { "Output", "-19.995" } },
        { { "Age", "29.995" }, { "Input", "-0.004" } },
        { { "Age", "30" } },
        { { "Age", "-0" } },
        { { "Input", "1e-3" }, { "Input", "0.006" } },
        { { "Hiss Volume", "-6.005" }, { "Dust Volume", "3.14159 dB" } },
        { { "Movement", "9.999" }, { "Movement", "9.999" } },
        { { "Movement", "0.015" }, { "Movement", "0.025" } },
        { { "Output", "20 dB" }, { "Input", "-20" } },
        { { "Mono", "on" }, { "Mono", "off" } },
        { { "Clip", "0" }, { "Track", "false" }, { "Track", "yes" } },
        { { "Age", "3" }, { "Age", "300" } },
        { { "Wobble", "1" } },
    };

    for (const auto& assignments : cases)
    {
        SCOPED_TRACE (assignments.front().name + "=" + assignments.front().value);
        Pair pair;
        pair.set (assignments);
        pair.expectSame();
    }

    // After a preset and a state, as tarnix-render --preset --state --set.
    Pair pair;
    pair.setPreset ("Wax Cylinder");
    pair.load (makeRealState());
    pair.set ({ { "Age", "7.777" }, { "Hiss Volume", "-29.995" } });
    pair.expectSame();
}

TEST (RenderSettings, TheEngineStartsAsTheProcessorDoes)
{
    // Fresh (the gains fade in), changed before the start (they start at their
    // targets), and loaded with a state that changes nothing (still fresh).
    juce::MemoryBlock defaults;
    {
        KestrotarnixAudioProcessor fresh;
        defaults = save (fresh);
    }

    const auto input = makeTestSignal (2, 3000, 44100.0, 0.5f);

    for (const auto step : { 0, 1, 2 })
    {
        SCOPED_TRACE (step);
        Pair pair;

        if (step == 1)
            pair.set ({ { "Output", "-6" } });

        if (step == 2)
            pair.load (defaults);

        render::BufferSource source (input, 44100.0);
        render::BufferSink fromProcessor (2), fromEngine (2);
        render::RenderStats stats;
        ASSERT_TRUE (render::render (pair.processor, source, fromProcessor, 256, stats).wasOk());

        render::EngineProcessor engine (pair.parameters.settings(), pair.parameters.heardOfChanges());
        ASSERT_TRUE (render::render (engine, source, fromEngine, 256, stats).wasOk());
        EXPECT_TRUE (bitIdentical (fromProcessor.audio, fromEngine.audio));
        EXPECT_EQ (pair.parameters.heardOfChanges(), step == 1);
    }
}

TEST (RenderSettings, TheCataloguesTextsAreTheOnesTheParametersShowed)
{
    // The plug-in now takes its texts from the catalogue; they must read as
    // JUCE's own texts for these ranges did.
    for (const auto& row : KestroParameters::parameterTable)
    {
        SCOPED_TRACE (row.id);
        const auto range = KestroParameters::rangeOf (row);
        std::unique_ptr<juce::RangedAudioParameter> own;

        if (row.isSwitch())
            own = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { row.id, 1 }, row.name, row.defaultValue != 0.0f);
        else
            own = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { row.id, 1 }, row.name, range, row.defaultValue);

        for (const auto normalised : { 0.0f, 0.00025f, 0.1234567f, 0.4999f, 0.5f, 0.5001f, 0.75f, 1.0f })
            for (const auto length : { 0, 3, 100 })
                EXPECT_EQ (KestroParameters::textOf (row, own->convertFrom0to1 (normalised), length), own->getText (normalised, length))
                    << normalised << " " << length;

        for (const auto* text : { "12.5", " -6 dB", "on", "OFF", "yes", "no", "2", "0", "x", "" })
            EXPECT_EQ (KestroParameters::normalisedOf (row, KestroParameters::valueOfText (row, text)), own->getValueForText (text)) << text;
    }
}
