#pragma once

// Input files the renderer's input tests make: through sox where it writes the
// format, through libsndfile's own writers where it does not (RF64, MP3, Opus).

#include "RenderTestSupport.h"

#include <sndfile.h>

#include <vector>

namespace tarnix::test
{
// Runs a program to its end, at most 30 s.
inline bool runProgram (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, 0))
        return false;

    if (! process.waitForProcessToFinish (30000))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}

inline juce::String sox()
{
    for (const auto* path : { "/usr/bin/sox", "/usr/local/bin/sox" })
        if (juce::File (path).existsAsFile())
            return path;

    return {};
}

// `samples` written by libsndfile as `format` (SF_FORMAT_* type | encoding).
inline bool writeWithSndfile (const juce::File& file, const juce::AudioBuffer<float>& samples, int sampleRate, int format)
{
    SF_INFO info {};
    info.channels = samples.getNumChannels();
    info.samplerate = sampleRate;
    info.format = format;
    file.deleteFile();
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (handle == nullptr)
        return false;

    std::vector<float> interleaved ((size_t) samples.getNumSamples() * (size_t) info.channels);

    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int ch = 0; ch < info.channels; ++ch)
            interleaved[(size_t) (i * info.channels + ch)] = samples.getSample (ch, i);

    const auto written = sf_writef_float (handle, interleaved.data(), samples.getNumSamples());
    return sf_close (handle) == 0 && written == samples.getNumSamples();
}

// `source`'s sample codes copied unchanged into a file of `format`.
inline bool copyWithSndfile (const juce::File& source, const juce::File& file, int format)
{
    SF_INFO in {};
    auto* reader = sf_open (source.getFullPathName().toRawUTF8(), SFM_READ, &in);

    if (reader == nullptr)
        return false;

    SF_INFO out { 0, in.samplerate, in.channels, format, 0, 0 };
    file.deleteFile();
    auto* writer = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &out);
    std::vector<int> codes ((size_t) in.frames * (size_t) in.channels);
    const auto copied = writer != nullptr && sf_readf_int (reader, codes.data(), in.frames) == in.frames && sf_writef_int (writer, codes.data(), in.frames) == in.frames;
    sf_close (reader);
    return writer != nullptr && sf_close (writer) == 0 && copied;
}

// The files' bytes one after the other: "cat a.ogg b.ogg > chained.ogg".
inline void concatenate (const juce::File& result, std::initializer_list<juce::File> parts)
{
    juce::MemoryBlock bytes;

    for (const auto& part : parts)
        bytes.append (fileBytes (part).getData(), fileBytes (part).getSize());

    result.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace tarnix::test
