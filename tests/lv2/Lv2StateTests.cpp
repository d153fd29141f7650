#include "CraftedStates.h"
#include "FactoryPresets.h"
#include "Lv2RenderSupport.h"

#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

using namespace tarnix::test;
using namespace tarnix::test::lv2;
using P = KestroParameters::Param;

namespace
{
const tarnix::Settings custom { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false };

juce::MemoryBlock processorState (const tarnix::Settings& settings)
{
    auto processor = makeProcessor (2);
    applySettings (*processor, settings);
    return save (*processor);
}

tarnix::Settings settingsOf (const juce::MemoryBlock& state)
{
    auto processor = makeProcessor (2);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    return processor->currentSettings();
}

void expectSettings (const tarnix::Settings& actual, const tarnix::Settings& expected)
{
    for (const auto& row : KestroParameters::parameterTable)
        EXPECT_EQ (actual.get (row.param), expected.get (row.param)) << row.id;
}

// `signal` rendered on from `start` in blocks of 512.
void renderFrom (Lv2Plugin& p, juce::AudioBuffer<float>& signal, int start)
{
    juce::AudioBuffer<float> rest (signal.getArrayOfWritePointers(), 2, start, signal.getNumSamples() - start);
    renderInBlocks (p, rest, goldenBlockSize);
}

// A session state of the JUCE-built 1.0.0: the state string, and values only
// for the wrapper's own ports (bypass, freewheeling), which hosts skip here.
juce::File juceState() { return juce::File (TARNIX_LV2_FIXTURES).getChildFile ("juce-1.0.0-state/state.ttl"); }
const char* const juceStatePreset = "AM Radio Voice";
} // namespace

// A host saves the session through lilv into a folder and opens it into a new
// instance: the processor's bytes under the state string, the ports' values
// beside them, and the same sound.
TEST (Lv2State, RoundTripsThroughASavedSession)
{
    Lv2Plugin first;
    first.setControls (custom);
    first.activate();
    juce::AudioBuffer<float> block (2, goldenBlockSize);
    block.clear();
    first.run (block);

    const auto bytes = first.saveState();
    EXPECT_EQ (bytes, processorState (custom)) << "the bytes the VST3 and CLAP save";

    const auto saved = first.snapshot();
    ASSERT_NE (saved, nullptr);
    const juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_EQ (lilv_state_save (Lv2World::get().world, uridMap(), uridUnmap(), saved.get(), nullptr, dir.getFullPathName().toRawUTF8(), "state.ttl"), 0);

    const State loaded (lilv_state_new_from_file (Lv2World::get().world, uridMap(), nullptr,
                                                  dir.getChildFile ("state.ttl").getFullPathName().toRawUTF8()));
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (lilv_state_equals (saved.get(), loaded.get()));

    Lv2Plugin second;
    second.restore (loaded.get());
    expectSettings (second.controls(), custom);
    EXPECT_EQ (second.saveState(), bytes);

    second.activate();
    auto signal = makeTestSignal (2, 8192, 44100.0, 0.5f);
    renderInBlocks (second, signal, goldenBlockSize);
    EXPECT_TRUE (bitIdentical (signal, renderProcessor (44100.0, 8192, goldenBlockSize, {}, bytes)));
    dir.deleteRecursively();
}

// A state that carries no port values (the processor's own, or one the
// JUCE-built 1.0.0 saved) plays its settings although the ports still hold
// their defaults; a port the host moves afterwards takes over that parameter
// only.
TEST (Lv2State, AStateWithoutPortValuesPlaysItsSettingsUntilAPortMoves)
{
    const auto state = makeRealState();
    constexpr int length = 8192, movedAt = 4096;
    const std::vector<Change> moved { { movedAt, P::input, 6.0f } };

    Lv2Plugin p;
    ASSERT_EQ (p.restoreState (state), LV2_STATE_SUCCESS);
    p.activate();
    auto signal = makeTestSignal (2, length, 44100.0, 0.5f);
    renderInBlocks (p, signal, goldenBlockSize, [&] (int start) {
        if (start == movedAt)
            p.control (P::input) = 6.0f;
    });
    EXPECT_TRUE (bitIdentical (signal, renderProcessor (44100.0, length, goldenBlockSize, moved, state)));

    tarnix::Settings expected = settingsOf (state);
    expected.input = 6.0f;
    expectSettings (settingsOf (p.saveState()), expected);
}

// Restored between two runs of an active instance, a state is heard from the
// next run, as when a VST3 host sets a state between blocks.
TEST (Lv2State, AStateRestoredWhileActiveIsHeardFromTheNextRun)
{
    const auto state = makeRealState();
    constexpr int length = 8192, restoredAt = 2048;

    Lv2Plugin p;
    p.activate();
    auto signal = makeTestSignal (2, length, 44100.0, 0.5f);
    renderInBlocks (p, signal, goldenBlockSize, [&] (int start) {
        if (start == restoredAt)
        {
            ASSERT_EQ (p.restoreState (state), LV2_STATE_SUCCESS);
        }
    });

    auto expected = makeTestSignal (2, length, 44100.0, 0.5f);
    auto processor = makeProcessor (2);
    prepare (*processor, 44100.0, goldenBlockSize);
    for (int start = 0; start < length; start += goldenBlockSize)
    {
        if (start == restoredAt)
            processor->setStateInformation (state.getData(), (int) state.getSize());
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, goldenBlockSize);
        process (*processor, block);
    }
    EXPECT_TRUE (bitIdentical (signal, expected));
}

// Damaged states, and state strings a broken session file could hold, are
// refused: the saved state and the sound stay what they were.
TEST (Lv2State, DamagedStatesAreRefusedAndChangeNothing)
{
    // Settings unlike the crafted states', which are the real state damaged.
    Lv2Plugin p, twin;
    for (auto* plugin : { &p, &twin })
    {
        plugin->setControls (goldenCustom);
        plugin->activate();
    }
    auto signal = makeTestSignal (2, 8192, 44100.0, 0.5f);
    auto twinSignal = signal;
    juce::AudioBuffer<float> first (signal.getArrayOfWritePointers(), 2, 0, goldenBlockSize);
    juce::AudioBuffer<float> twinFirst (twinSignal.getArrayOfWritePointers(), 2, 0, goldenBlockSize);
    p.run (first);
    twin.run (twinFirst);
    const auto before = p.saveState();

    for (const auto& crafted : makeCraftedStates())
    {
        SCOPED_TRACE (crafted.fileName);
        EXPECT_NE (p.restoreState (crafted.bytes), LV2_STATE_SUCCESS);
        EXPECT_EQ (p.saveState(), before);
    }

    const auto stringType = urid (LV2_ATOM__String);
    const int32_t number = 5;
    const char unterminated[] = { '1', '2', '.', 'a', 'b' };
    const auto other = processorState (custom);
    const auto damaged = makeCraftedStates().front().bytes;
    const auto otherText = other.toBase64Encoding();
    const auto cutShort = otherText.substring (0, otherText.length() / 2);
    struct Raw
    {
        const char* name;
        const void* value;
        size_t size;
        LV2_URID type;
    };
    const Raw raws[] = {
        { "not base64", "%%%% not a state", 17, stringType },
        { "empty string", "", 1, stringType },
        { "a state string cut short", cutShort.toRawUTF8(), cutShort.getNumBytesAsUTF8() + 1, stringType },
        { "no terminating zero", unterminated, sizeof (unterminated), stringType },
        { "an atom:Int", &number, sizeof (number), urid (LV2_ATOM__Int) },
        { "damaged bytes as a chunk", damaged.getData(), damaged.getSize(), urid (LV2_ATOM__Chunk) },
        { "key missing", nullptr, 0, 0 },
    };
    for (const auto& raw : raws)
    {
        SCOPED_TRACE (raw.name);
        p.restoreProperty (raw.value, raw.size, raw.type);
        EXPECT_EQ (p.saveState(), before);
    }

    renderFrom (p, signal, goldenBlockSize);
    renderFrom (twin, twinSignal, goldenBlockSize);
    EXPECT_TRUE (bitIdentical (signal, twinSignal));
}

// The states of the first, JUCE-built LV2 (Tarnix 1.0.0) keep opening: a
// session it saved after loading a factory preset gives the preset's sound.
TEST (Lv2State, AStateTheJuceBuiltVersionSavedOpensWithItsSettings)
{
    ASSERT_TRUE (juceState().existsAsFile());
    const auto* preset = tarnix::presets::findFactoryPreset (juceStatePreset);
    ASSERT_NE (preset, nullptr);

    const State state (lilv_state_new_from_file (Lv2World::get().world, uridMap(), nullptr, juceState().getFullPathName().toRawUTF8()));
    ASSERT_NE (state, nullptr);
    Lv2Plugin p;
    const auto defaults = p.controls();
    p.restore (state.get());
    expectSettings (p.controls(), defaults); // it holds no values for these ports
    expectSettings (settingsOf (p.saveState()), preset->settings);

    p.activate();
    auto signal = makeTestSignal (2, 8192, 44100.0, 0.5f);
    renderInBlocks (p, signal, goldenBlockSize);
    EXPECT_TRUE (bitIdentical (signal, renderProcessor (44100.0, 8192, goldenBlockSize, {}, processorState (preset->settings))));
}
