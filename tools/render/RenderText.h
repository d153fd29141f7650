#pragma once

#include <juce_core/juce_core.h>

namespace tarnix::render
{
// How the renderer shows names, durations and levels in its messages.
juce::String quoted (const juce::String& path);
juce::String formatDuration (double seconds);
juce::String formatPeak (float peak);
juce::String channelDescription (int numChannels);
} // namespace tarnix::render
