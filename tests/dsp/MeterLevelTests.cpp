/*
 * Checks the meter's ballistics from three sides: step for step against a plain smoothed value,
 * against worked numbers for one fall, and with two threads calling at once. measureBlock stands
 * for the audio side and getNextValue for the editor's, and both advance the same fall.
 */
#include "MeterLevel.h"

#include <gtest/gtest.h>

#include <thread>

using tarnix::dsp::MeterLevel;

TEST (MeterLevel, GivesTheReadingsOfOneSmoothedValueSteppedByBothSides)
{
    // The same calls on a plain smoothed value, one after the other, are what the
    // meter must reproduce.
    MeterLevel meter (-60.0);
    juce::SmoothedValue<double> plain (-60.0);
    meter.reset (44100.0, 0.5);
    plain.reset (44100.0, 0.5);

    juce::Random random (5);
    for (int step = 0; step < 3000; ++step)
    {
        if (random.nextInt (3) == 0)
        {
            const int numSamples = 1 + random.nextInt (1024);
            // One peak in four is exactly zero, so falls to silence are covered too.
            const double peak = random.nextInt (4) == 0 ? 0.0 : random.nextDouble() * 1.5;
            meter.measureBlock (numSamples, peak);

            // The block's samples advance the old fall before the new peak is compared; a lower
            // peak then starts a ramp, while an equal or higher one is taken at once.
            plain.skip (numSamples);
            if (plain.getCurrentValue() > peak)
                plain.setTargetValue (peak);
            else
                plain.setCurrentAndTargetValue (peak);
        }
        else
        {
            ASSERT_EQ (meter.getNextValue(), plain.getNextValue()) << "step " << step;
        }

        ASSERT_EQ (meter.getCurrentValue(), plain.getCurrentValue()) << "step " << step;
    }
}

TEST (MeterLevel, RisesAtOnceAndFallsLinearlyOverHalfASecond)
{
    MeterLevel meter (-60.0);
    EXPECT_EQ (meter.getCurrentValue(), -60.0);
    meter.reset (48000.0, 0.5);

    meter.measureBlock (512, 0.8);
    EXPECT_EQ (meter.getCurrentValue(), 0.8);

    meter.measureBlock (512, 0.0); // starts the fall: 24000 steps
    int steps = 512;
    while (steps + 512 < 24000)
    {
        meter.measureBlock (512, 0.0);
        steps += 512;
        // The block that started the fall does not advance it, hence the 512 taken off: at steps =
        // 1024 the fall is 512 steps old and reads about 0.783.
        const double expected = 0.8 * (1.0 - (steps - 512) / 24000.0);
        ASSERT_NEAR (meter.getCurrentValue(), expected, 1.0e-9);
    }

    // The editor's ticks count as steps of the same fall.
    while (steps < 24000 + 512 - 1)
    {
        meter.getNextValue();
        ++steps;
    }
    // The fall is now 23999 steps old, one short of its end, so the next tick must land on exactly
    // zero.
    EXPECT_GT (meter.getCurrentValue(), 0.0);
    EXPECT_EQ (meter.getNextValue(), 0.0);
}

TEST (MeterLevel, AudioAndEditorThreadsShareItWithoutLocks)
{
    MeterLevel meter (-60.0);
    meter.reset (44100.0, 0.5);
    meter.measureBlock (64, 0.5); // past the -60 that marks "no audio yet"
    std::atomic<bool> running { true };
    std::atomic<int> badReadings { 0 };

    std::thread editor ([&] {
        while (running)
        {
            const auto v = meter.getNextValue();
            // Peaks lie in 0 to 1, so every reading must too; the negated test also counts a NaN
            // as bad.
            if (! (v >= 0.0 && v <= 1.0))
                ++badReadings;
        }
    });

    juce::Random random (3);
    for (int block = 0; block < 200000; ++block)
        meter.measureBlock (64, random.nextDouble());

    running = false;
    // The thread uses this test's locals by reference, so it must end before they do.
    editor.join();
    EXPECT_EQ (badReadings.load(), 0);
}
