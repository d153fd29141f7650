#include "AudioInput.h"

namespace tarnix::render
{
juce::Result openAudioInput (const juce::File& file, FileType type, std::unique_ptr<AudioInput>& input)
{
    std::unique_ptr<InputFile> stream;

    if (auto opened = InputFile::open (file, stream); opened.failed())
        return opened;

    if (type == FileType::unsupported)
        return juce::Result::fail (unsupportedTypeReason (file, true));

    auto result = juce::Result::ok();

    switch (type)
    {
        case FileType::wav:
        case FileType::aiff: result = openPcmInput (std::move (stream), type, input); break;
        case FileType::flac: result = openFlacInput (std::move (stream), input); break;
        case FileType::ogg: result = openOggInput (std::move (stream), input); break;
        case FileType::unsupported: break;
    }

    if (result.failed())
        return result;

    if (! (input->sampleRate >= 1000.0 && input->sampleRate <= 1.0e6))
        return juce::Result::fail ("its sample rate (" + juce::String (input->sampleRate) + " Hz) is not usable");

    return juce::Result::ok();
}
} // namespace tarnix::render
