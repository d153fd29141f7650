#pragma once

#include "Settings.h"

#include <juce_core/juce_core.h>

#include <vector>

// The pinned renders in tests/fixtures/golden: one second of the test signal
// in blocks of 512, stored as raw little-endian floats, channel after channel.
// The custom cases start from `custom` and switch to `customLater` at the
// block that starts halfway through.
namespace tarnix::test
{
struct GoldenCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    bool customSettings;
};

inline constexpr GoldenCase goldenCases[] = {
    { "defaults-44k-stereo", 44100.0, 2, false },
    { "defaults-48k-mono", 48000.0, 1, false },
    { "custom-44k-mono", 44100.0, 1, true },
    { "custom-48k-stereo", 48000.0, 2, true },
};

inline constexpr int goldenBlockSize = 512;
inline constexpr tarnix::Settings goldenCustom { 4.0f, -2.5f, 11.0f, -8.0f, 7.5f, 6.5f, true, true, true };
inline constexpr tarnix::Settings goldenCustomLater { -3.0f, 1.0f, 22.0f, -8.0f, 7.5f, 6.5f, true, true, true };

inline int goldenLength (const GoldenCase& c) { return (int) c.sampleRate; }

// The sample at which the custom cases change their settings.
inline int goldenChangeAt (const GoldenCase& c) { return (goldenLength (c) / 2 / goldenBlockSize) * goldenBlockSize; }

inline juce::File goldenFile (const GoldenCase& c)
{
    return juce::File (TARNIX_GOLDEN_DIR).getChildFile (juce::String (c.name) + ".f32");
}

// The stored samples, channel after channel; empty when the file is missing.
inline std::vector<float> readGolden (const GoldenCase& c)
{
    juce::MemoryBlock stored;
    if (! goldenFile (c).loadFileAsData (stored))
        return {};

    juce::MemoryInputStream stream (stored, false);
    std::vector<float> samples (stored.getSize() / sizeof (float));
    for (auto& sample : samples)
        sample = stream.readFloat();
    return samples;
}
} // namespace tarnix::test
