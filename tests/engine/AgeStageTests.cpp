/*
 * Runs whole signals through the age stage in place and checks the samples against arithmetic
 * written out in the tests, at ages 30, 0 and 15. Each test prepares the stage, then sets the
 * resonance, then processes. The resonance is set apart from the age given to process, so both
 * must come from the same age.
 */
#include "ProcessorHarness.h"

#include "AgeStage.h"

#include <gtest/gtest.h>

using namespace tarnix::dsp;
using namespace tarnix::test;

TEST (AgeStage, FullAgeNeverExceedsTheSaturationCeiling)
{
    AgeStage stage;
    stage.prepare (44100.0, 1000);
    stage.setResonance (AgeStage::resonanceFor (30.0f));

    juce::AudioBuffer<float> buffer (2, 8192);
    juce::Random random (7);
    // The loud half drives the stage deep into saturation; the quiet half after it also puts the
    // filter's ringing under the ceiling check.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * (i < 4096 ? 1000.0f : 0.01f));

    stage.process (buffer, 2, 0, 8192, 30.0f);
    // Make-up gain (-6 dB) times the arctangent's limit times 2 / 3.14.
    const auto ceiling = std::pow (10.0, -6.0 / 20.0) * juce::MathConstants<double>::pi / 3.14;
    EXPECT_LE (buffer.getMagnitude (0, 8192), ceiling + 1.0e-6);
    // The ceiling is about 0.501, so this lower bound keeps a silent or barely driven stage from
    // passing.
    EXPECT_GT (buffer.getMagnitude (0, 4096), 0.45f);
}

TEST (AgeStage, NoAgeLeavesADipAt600Hz)
{
    struct Case
    {
        double frequency;
        double minGain, maxGain;
    };
    const Case cases[] = { { 600.0, 0.948, 0.952 }, { 20.0, 0.96, 1.0 }, { 15000.0, 0.96, 1.0 } };

    for (const auto& c : cases)
    {
        AgeStage stage;
        stage.prepare (48000.0, 4096);
        stage.setResonance (AgeStage::resonanceFor (0.0f));

        const int length = 96000;
        juce::AudioBuffer<float> buffer (1, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * c.frequency * i / 48000.0));

        stage.process (buffer, 1, 0, length, 0.0f);
        // The input peaks at 1, so the peak is the gain; only the second half counts, after the
        // filter has settled.
        const auto amplitude = buffer.getMagnitude (0, length / 2, length / 2);
        EXPECT_GE (amplitude, c.minGain) << c.frequency;
        EXPECT_LE (amplitude, c.maxGain) << c.frequency;
    }
}

TEST (AgeStage, HalfAgeIsTheEvenMixOfRestAndSaturatedBand)
{
    AgeStage stage;
    stage.prepare (44100.0, 512);
    stage.setResonance (AgeStage::resonanceFor (15.0f));
    EXPECT_FLOAT_EQ (AgeStage::resonanceFor (15.0f), 0.5f);

    juce::dsp::StateVariableTPTFilter<float> band;
    band.prepare ({ 44100.0, 2048, 1 });
    band.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    band.setCutoffFrequency (600.0f);
    band.setResonance (0.5f);

    auto buffer = makeTestSignal (1, 2048, 44100.0, 2.0f);
    // Copied first, because process overwrites the buffer.
    const auto input = slice (buffer, 0, 2048);
    stage.process (buffer, 1, 0, 2048, 15.0f);

    const double makeUp = std::pow (10.0, -3.0 / 20.0);
    const double drive = std::pow (10.0, 15.0 / 20.0);
    for (int i = 0; i < 2048; ++i)
    {
        const auto x = input.getSample (0, i);
        const auto b = band.processSample (0, x);
        // Age 15 weighs both parts by 0.5. A band sample of 0.2 times the drive of 5.62 is 1.125;
        // its arctangent, scaled, gives 0.538, and make-up and weight leave 0.190.
        const double expected = 0.5 * (x - b) + 0.5 * makeUp * std::atan (b * drive) * 2.0 / 3.14;
        ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-5) << i;
    }
}
