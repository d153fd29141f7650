/*
 * Plays one test signal through two external programs and through the processor in this process,
 * and requires the same samples from all three. The helpers carry the audio to and from the
 * programs in WAV files, written as 32-bit floats so that rounding cannot cause a difference. For
 * each set of parameter values the test builds both command lines and the processor's list of
 * changes from the same pairs, runs one program after the other, then compares the files they
 * wrote.
 */
#include "Lv2RenderSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace tarnix::test;
using namespace tarnix::test::lv2;

namespace
{
// Runs a program to its end; its output on failure.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "cannot start " + command[0];
    // Reads until the program closes its output, so one that prints a lot cannot block on a full
    // pipe; the exit code is asked for only afterwards.
    const auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? juce::String() : command[0] + " failed: " + output;
}

// At 32 bits JUCE's WAV writer stores floats. The writer is destroyed on return, which completes
// the file before another program opens it.
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Frames are the outer loop, so the result is the earliest frame at which any channel differs.
// Only the common length and channels are compared: -1 does not mean that the sizes match.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    // The empty buffer fails the caller's length check, so an unreadable file stops the test
    // there.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

// lilv's own command-line host, which runs one frame per call, plays a file
// as the processor does in blocks of one sample, and as tarnix-render does
// with the same settings: both start at the values given to them before the
// first sample, without ramping from the defaults.
TEST (Lv2Tools, Lv2applyRendersWhatTarnixRenderRenders)
{
    const juce::File lv2apply (TARNIX_LV2APPLY), render (TARNIX_RENDER);
    if (juce::String (TARNIX_LV2APPLY).isEmpty() || ! lv2apply.existsAsFile())
        GTEST_SKIP() << "lv2apply (lilv-utils) is not installed, or the plug-in is built with a sanitizer lv2apply cannot load";
    if (juce::String (TARNIX_RENDER).isEmpty())
        GTEST_SKIP() << "tarnix-render is not built";

    constexpr int length = 11025; // 0.25 s
    const juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_TRUE (dir.createDirectory());
    const auto input = dir.getChildFile ("in.wav");
    ASSERT_TRUE (writeFloatWav (input, makeTestSignal (2, length, 44100.0, 0.5f), 44100.0));

    const std::vector<std::pair<const char*, const char*>> cases[] = {
        {},
        { { "driveID", "12" }, { "modeID", "1" } },
        { { "inputID", "6" }, { "outputID", "-3.5" }, { "hissVolumeID", "12" }, { "dustVolumeID", "9" }, { "vinylLFOID", "5" } },
        { { "sourceModeID", "0" }, { "safeClipID", "0" }, { "hissVolumeID", "-6" } },
    };

    for (const auto& settings : cases)
    {
        // LV2_PATH names folders that contain bundles, hence the parent.
        juce::StringArray lv2Command { "env", "LV2_PATH=" + bundleFolder().getParentDirectory().getFullPathName(), lv2apply.getFullPathName() };
        juce::StringArray renderCommand { render.getFullPathName(), input.getFullPathName(), dir.getChildFile ("render.wav").getFullPathName(),
                                          "--block", "1", "--bits", "32", "--force", "--quiet" };
        std::vector<Change> changes;
        juce::String name;
        // The pair driveID and 12 becomes "-c driveID 12", "--set driveID=12" and a change to 12
        // at sample 0. Each symbol must be in the parameter table, as findRow's result is
        // dereferenced.
        for (const auto& [symbol, value] : settings)
        {
            lv2Command.addArray ({ "-c", symbol, value });
            renderCommand.addArray ({ "--set", juce::String (symbol) + "=" + value });
            changes.push_back ({ 0, KestroParameters::findRow (symbol)->param, juce::String (value).getFloatValue() });
            name << symbol << "=" << value << " ";
        }
        lv2Command.addArray ({ "-i", input.getFullPathName(), "-o", dir.getChildFile ("lv2.wav").getFullPathName(), tarnix::lv2::pluginUri });
        SCOPED_TRACE (name.isEmpty() ? juce::String ("defaults") : name);

        // Left from the previous case, the file could pass for this one's output.
        dir.getChildFile ("lv2.wav").deleteFile();
        ASSERT_EQ (run (lv2Command), "");
        ASSERT_EQ (run (renderCommand), "");

        const auto lv2 = readWav (dir.getChildFile ("lv2.wav"));
        const auto rendered = readWav (dir.getChildFile ("render.wav"));
        ASSERT_EQ (lv2.getNumSamples(), length);
        ASSERT_EQ (rendered.getNumSamples(), length);
        const auto expected = renderProcessor (44100.0, length, 1, changes);
        EXPECT_TRUE (bitIdentical (lv2, expected)) << "first difference at sample " << firstDifference (lv2, expected);
        EXPECT_TRUE (bitIdentical (lv2, rendered)) << "first difference at sample " << firstDifference (lv2, rendered);
    }
    // The folder goes with its contents, as deleting a single file would not remove a folder that
    // still holds the WAV files.
    dir.deleteRecursively();
}
