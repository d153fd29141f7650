#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarnix::render
{
constexpr double demoSampleRate = 48000.0;

// A few seconds of stereo music made in code, so the renderer has something
// to age without an input file: two bars of soft electric-piano chords over a
// bass note, with a kick drum on every beat and a tick on the off-beats. Peaks
// near -6 dBFS; the same samples on every run.
juce::AudioBuffer<float> synthesiseDemo (double sampleRate = demoSampleRate);
} // namespace tarnix::render
