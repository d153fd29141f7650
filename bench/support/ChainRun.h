#pragma once

#include "Chain.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The engine alone over stereo audio in memory, block by block with one
// settings for all: what the file-path rows are measured against.
inline void runChainOver (juce::AudioBuffer<float>& audio, double sampleRate, int blockSize, const tarnix::Settings& settings = {})
{
    tarnix::dsp::Chain chain;
    chain.prepare (sampleRate, blockSize, 2);
    chain.applySettings (settings);

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        float* channels[] = { audio.getWritePointer (0, start), audio.getWritePointer (1, start) };
        chain.process (channels, 2, juce::jmin (blockSize, audio.getNumSamples() - start), settings);
    }
}
