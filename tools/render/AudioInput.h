#pragma once

#include "AudioFiles.h"
#include "InputFile.h"

#include <memory>

namespace tarnix::render
{
// An input file's audio as the renderer reads it: only the sample frames
// really in the file, decoded to floats, with every failure to read them said
// rather than padded with silence.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    // Reads frames [start, start + count) of the first `numDestChannels`
    // channels. False when they cannot be read as they are in the file (the
    // file shrank, a frame is damaged); `failure` then says why.
    virtual bool read (float* const* destChannels, int numDestChannels, juce::int64 start, int count) = 0;

    juce::uint32 numChannels = 0; // as the file states it
    double sampleRate = 0.0;
    int bits = 0; // the depth the source holds, for the output's default
    bool lossy = false;
    juce::int64 framesPresent = 0;  // what really is in the file
    juce::int64 framesClaimed = -1; // what its header says; -1: it gives no length
    bool endsEarly = false;         // with no length to compare: the file is cut all the same
    juce::String failure;
};

// Opens an audio file of any type that libsndfile reads, or MPEG audio. On
// failure the reason is one phrase, without the file's name.
juce::Result openAudioInput (const juce::File& file, std::unique_ptr<AudioInput>& input);
} // namespace tarnix::render
