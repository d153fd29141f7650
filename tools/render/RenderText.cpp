/*
 * Builds the text for paths, durations, peaks and channel counts in messages, each from its
 * argument alone, with no shared state.
 */
#include "RenderText.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarnix::render
{
juce::String quoted (const juce::String& path)
{
    return "\"" + path + "\"";
}

juce::String formatDuration (double seconds)
{
    if (seconds < 60.0)
        return juce::String (seconds, 2) + " s";

    const auto whole = (juce::int64) seconds;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60;
    // The unrounded seconds keep their fraction: 3725.5 gives "1 h 02 min 5.5 s".
    const auto rest = seconds - (double) (hours * 3600 + minutes * 60);

    if (hours > 0)
        return juce::String (hours) + " h " + juce::String (minutes).paddedLeft ('0', 2) + " min " + juce::String (rest, 1) + " s";

    return juce::String (minutes) + " min " + juce::String (rest, 1) + " s";
}

juce::String formatPeak (float peak)
{
    if (peak <= 0.0f)
        return "-inf dBFS (silence)";

    // The floor sits below JUCE's default of -100 dB, so very faint peaks still show their level.
    return juce::String (juce::Decibels::gainToDecibels (peak, -1000.0f), 2) + " dBFS";
}

juce::String channelDescription (int numChannels)
{
    return numChannels == 1   ? "mono"
           : numChannels == 2 ? "stereo"
                              : juce::String (numChannels) + " channels";
}
} // namespace tarnix::render
