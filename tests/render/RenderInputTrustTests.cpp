// tarnix-render takes no header's word for how much audio a file holds, and
// never passes on a NaN or an infinity.

#include "RenderTestSupport.h"

#include "FileRender.h"

using namespace tarnix::test;
namespace render = tarnix::render;

namespace
{
struct ShortFile
{
    const char* name;
    const char* fileName;
    juce::int64 claimed;
    std::function<void (const TempDir&)> make; // from the complete "full.*" files
};
} // namespace

TEST (RenderInputTrust, AFileShorterThanItsHeaderRendersWhatIsThereWithOneWarning)
{
    TempDir dir;
    const auto signal = makeTestSignal (2, 88200, 44100.0, 0.5f); // 2 s
    writeAudio (dir.file ("full.wav"), signal, 44100.0, 16);
    writeAudio (dir.file ("full.flac"), signal, 44100.0, 16);

    const ShortFile cases[] = {
        { "data chunk claims 0xFFFFFFFF bytes, 100 frames there", "huge.wav", 0xffffffffLL / 4,
          [] (const TempDir& d) {
              auto wav = fileBytes (d.file ("full.wav"));
              const auto offset = wavDataStart (wav) - 4;
              ASSERT_GT (offset, 4u);
              std::memset (static_cast<char*> (wav.getData()) + offset, 0xff, 4);
              writeBytes (d.file ("huge.wav"), wav, offset + 4 + 400);
          } },
        { "1000 bytes of a 2 s WAV", "cut.wav", 88200, [] (const TempDir& d) { writeBytes (d.file ("cut.wav"), fileBytes (d.file ("full.wav")), 1000); } },
        { "a FLAC cut in half", "cut.flac", 88200,
          [] (const TempDir& d) {
              const auto flac = fileBytes (d.file ("full.flac"));
              writeBytes (d.file ("cut.flac"), flac, flac.getSize() / 2);
          } },
    };

    const auto decodedFull = std::map<juce::String, juce::AudioBuffer<float>> {
        { ".wav", readAudio (dir.file ("full.wav")).samples },
        { ".flac", readAudio (dir.file ("full.flac")).samples },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.make (dir);
        const auto in = dir.file (c.fileName);
        const auto out = dir.file (juce::String ("out-") + c.fileName + ".wav");
        const auto run = runTool ({ in.getFullPathName(), out.getFullPathName(), "--bits", "32", "--quiet" });

        ASSERT_EQ (run.exitCode, 0) << run.output;
        // Exactly the frames that are there, rendered as a host would render them.
        const auto rendered = readAudio (out).samples;
        const auto present = rendered.getNumSamples();

        EXPECT_TRUE (run.output.startsWith ("tarnix-render: warning: \"" + in.getFullPathName() + "\" is cut short: it holds " + juce::String (present)
                                            + " of the " + juce::String (c.claimed) + " sample frames its header claims ("))
            << run.output;
        EXPECT_TRUE (run.output.trimEnd().endsWith ("); rendering what is there")) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;
        EXPECT_GT (present, 0);
        EXPECT_LT (present, 88200);
        EXPECT_LT (out.getSize(), (juce::int64) present * 8 + 4096) << "longer than the audio it holds";

        if (in.hasFileExtension ("wav"))
        {
            const auto dataStart = (juce::int64) wavDataStart (fileBytes (in));
            EXPECT_EQ (present, (int) ((in.getSize() - dataStart) / 4)) << "every whole frame in the file";
        }

        const auto& full = decodedFull.at (in.getFileExtension());
        EXPECT_TRUE (bitIdentical (rendered, processDirectly (slice (full, 0, present), 44100.0, 512)));
    }
}

namespace
{
// Goes wrong as a damaged processor would: NaN from a given sample on.
class NaNAfter : public juce::AudioProcessor
{
public:
    explicit NaNAfter (juce::int64 firstBadSample)
        : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo())),
          firstBad (firstBadSample)
    {
    }

    using AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
            if (position >= firstBad)
                buffer.setSample (buffer.getNumChannels() - 1, i, std::numeric_limits<float>::quiet_NaN());
    }

    juce::int64 samplesProcessed() const { return position; }

    const juce::String getName() const override { return "NaNAfter"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::int64 firstBad, position = 0;
};
} // namespace

TEST (RenderInputTrust, ANonFiniteOutputStopsTheRenderAndWritesNoFile)
{
    const auto input = makeTestSignal (2, 1000, 44100.0);
    render::BufferSource source (input, 44100.0);

    // The render stops at the block holding the first bad sample, which is
    // never handed on.
    NaNAfter processor (450);
    render::BufferSink sink (2);
    render::RenderStats stats;
    const auto result = render::render (processor, source, sink, 200, stats);
    EXPECT_EQ (result.getErrorMessage(), "the processor produced an invalid sample (NaN or infinity) at 0.010 s");
    EXPECT_TRUE (stats.nonFinite);
    EXPECT_EQ (processor.samplesProcessed(), 600);
    EXPECT_LE (stats.samplesWritten, 400);
    EXPECT_EQ (sink.audio.getNumSamples(), stats.samplesWritten);

    // Through a file: a failure, and no trace on disk, an old OUT included.
    TempDir dir;
    writeAudio (dir.file ("in.wav"), input, 44100.0, 16);
    dir.file ("out.wav").replaceWithText ("old");
    const auto before = dir.snapshot();

    render::AudioFileFormats formats;
    render::RenderedFile rendered;
    const render::FileJob job { dir.file ("in.wav"), "in.wav", dir.file ("out.wav"), "out.wav", 0, 256 };
    NaNAfter bad (999);
    const auto failure = render::renderToTemporaryFile (job, bad, formats, rendered);

    ASSERT_TRUE (failure.has_value());
    EXPECT_EQ (failure->exitCode, 1);
    EXPECT_TRUE (failure->message.startsWith ("\"out.wav\" was not written: the processor produced an invalid sample")) << failure->message;
    EXPECT_EQ (rendered.output, nullptr);
    EXPECT_TRUE (dir.snapshot() == before) << "files changed";
}
