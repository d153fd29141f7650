#pragma once

#include "ProcessorHarness.h"
#include "RenderApp.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <map>
#include <mutex>
#include <vector>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace tarnix::test
{
// A fresh directory under the system's temporary folder, removed with all
// its content at the end of the test.
class TempDir
{
public:
    // Made with a name no other test process can take at the same moment
    // (suites run in parallel; a shared folder would be deleted under one).
    TempDir()
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

        do
            dir = temp.getChildFile ("tarnix-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        while (dir.exists());

        dir.createDirectory();
    }

    ~TempDir()
    {
        dir.setReadOnly (false, true);
        dir.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    // Name -> content of every file inside, hidden ones included (a left-over
    // temporary file shows up here).
    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        std::map<juce::String, juce::MemoryBlock> files;

        for (const auto& entry : juce::RangedDirectoryIterator (dir, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock content;
            entry.getFile().loadFileAsData (content);
            files[entry.getFile().getRelativePathFrom (dir)] = content;
        }

        return files;
    }

    juce::File dir;
};

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits = 32)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// Opus and MP3, which the framework does not read, through libsndfile (as
// floats: no bit depth).
inline Audio readWithSndfile (const juce::File& file)
{
    SF_INFO info {};
    Audio audio;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
        return audio;

    std::vector<float> interleaved ((size_t) info.frames * (size_t) info.channels);
    const auto frames = (int) sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);
    audio.samples.setSize (info.channels, frames);

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < info.channels; ++ch)
            audio.samples.setSample (ch, i, interleaved[(size_t) (i * info.channels + ch)]);

    audio.sampleRate = info.samplerate;
    return audio;
}

inline Audio readAudio (const juce::File& file)
{
    if (file.hasFileExtension ("opus;mp3"))
        return readWithSndfile (file);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;

    if (reader == nullptr)
        return audio;

    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    audio.sampleRate = reader->sampleRate;
    audio.bits = (int) reader->bitsPerSample;
    audio.isFloat = reader->usesFloatingPointData;
    return audio;
}

// The processor run by hand as a host runs it: parameters set by ID in plain
// units, then prepared once and fed blocks of `blockSize`, the last shorter.
inline juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input,
                                                 double sampleRate,
                                                 int blockSize,
                                                 const std::map<juce::String, float>& settings = {})
{
    const auto numChannels = input.getNumChannels();
    auto processor = makeProcessor (numChannels);

    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);

    prepare (*processor, sampleRate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
        float* channels[2] = {};

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch] = output.getWritePointer (ch, start);

        juce::AudioBuffer<float> block (channels, numChannels, length);
        processor->processBlock (block, midi);
    }

    return output;
}

struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

enum class Capture
{
    stdOut,
    stdErr
};

#if ! JUCE_WINDOWS
// The built tarnix-render executable, started as its own process with its
// stdout and stderr in files (or stdout on a pipe already closed). Every wait
// is bounded: a process still running at the deadline is killed, and the
// test fails instead of hanging.
class ToolProcess
{
public:
    explicit ToolProcess (const juce::StringArray& args, bool closedStdout = false, const juce::File& workingDir = {})
    {
        juce::StringArray command { TARNIX_RENDER_PATH };
        command.addArray (args);
        std::vector<char*> argv;

        for (auto& arg : command)
            argv.push_back (const_cast<char*> (arg.toRawUTF8()));

        argv.push_back (nullptr);

        int pipeEnds[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);

        if (closedStdout && ::pipe (pipeEnds) == 0)
        {
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
        }
        else
        {
            posix_spawn_file_actions_addopen (&actions, 1, logs.path ("stdout").toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }

        posix_spawn_file_actions_addopen (&actions, 2, logs.path ("stderr").toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (workingDir != juce::File())
            posix_spawn_file_actions_addchdir_np (&actions, workingDir.getFullPathName().toRawUTF8());
        started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);

        // With the reading end gone, the first line written to stdout fails.
        for (auto end : pipeEnds)
            if (end >= 0)
                ::close (end);
    }

    ~ToolProcess()
    {
        if (started && ! finished)
            wait (0);
    }

    void signal (int signalNumber) const { ::kill (pid, signalNumber); }

    // The exit status; -1 when it had to be killed at the deadline, 128 + n
    // when a signal n ended it.
    int wait (int timeoutMs = 60000)
    {
        if (! started)
            return -1;

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            int status = 0;
            const auto done = ::waitpid (pid, &status, WNOHANG);

            if (done == pid)
            {
                finished = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }

            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                finished = true;
                ADD_FAILURE() << "tarnix-render still ran after " << timeoutMs << " ms and was killed";
                return -1;
            }

            juce::Thread::sleep (2);
        }
    }

    juce::String out() const { return logs.file ("stdout").loadFileAsString(); }
    juce::String err() const { return logs.file ("stderr").loadFileAsString(); }

private:
    TempDir logs;
    pid_t pid = 0;
    bool started = false, finished = false;
};

// Runs the built tarnix-render executable and returns one of its streams.
inline ToolRun runTool (const juce::StringArray& args, Capture capture = Capture::stdErr, int timeoutMs = 60000, const juce::File& workingDir = {})
{
    ToolProcess process (args, false, workingDir);
    ToolRun run;
    run.exitCode = process.wait (timeoutMs);
    run.output = capture == Capture::stdOut ? process.out() : process.err();
    return run;
}
#endif

// A refused command: the expected exit status, and one line that starts with
// the tool's error prefix and names the reason.
inline void expectRefusal (const ToolRun& run, int exitCode, const juce::String& reason)
{
    EXPECT_EQ (run.exitCode, exitCode);
    EXPECT_TRUE (run.output.startsWith ("tarnix-render: error: ")) << run.output;
    EXPECT_TRUE (run.output.contains (reason)) << run.output;
    EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;
}

// Runs the renderer inside this process, with its two streams kept apart.
struct InProcessRun
{
    int exitCode = -1;
    juce::String out, err;
};

inline InProcessRun runInProcess (const juce::StringArray& args, bool errIsTerminal = false)
{
    InProcessRun run;
    std::mutex lock; // batch jobs report from their own threads
    tarnix::render::Console console;
    console.out = [&] (const juce::String& text) { const std::lock_guard<std::mutex> l (lock); run.out << text; };
    console.err = [&] (const juce::String& text) { const std::lock_guard<std::mutex> l (lock); run.err << text; };
    console.errIsTerminal = errIsTerminal;
    run.exitCode = tarnix::render::runRenderer (args, console);
    return run;
}

// The hidden temporary files (".name...") in a folder: a render in progress,
// or one left behind. With a prefix, only those whose names start with it.
inline int countHiddenFiles (const juce::File& dir, const juce::String& prefix = ".")
{
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFiles))
        count += entry.getFile().getFileName().startsWith (prefix) ? 1 : 0;

    return count;
}

inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The first `length` bytes of `data` as the whole file.
inline void writeBytes (const juce::File& file, const juce::MemoryBlock& data, size_t length)
{
    file.replaceWithData (data.getData(), juce::jmin (length, data.getSize()));
}

// Where the first sample of a WAV file sits: just after the "data" chunk's
// header (its name and 4-byte size).
inline size_t wavDataStart (const juce::MemoryBlock& wav)
{
    const auto* bytes = static_cast<const char*> (wav.getData());

    for (size_t i = 12; i + 8 <= wav.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
            return i + 8;

    return 0;
}

// The size of a FLAC file's "fLaC" marker and metadata blocks: cut there, it
// is a header with no audio.
inline size_t flacHeaderSize (const juce::MemoryBlock& flac)
{
    const auto* bytes = static_cast<const juce::uint8*> (flac.getData());
    size_t position = 4;

    for (bool last = false; ! last && position + 4 <= flac.getSize();)
    {
        last = (bytes[position] & 0x80) != 0;
        position += 4 + (((size_t) bytes[position + 1] << 16) | ((size_t) bytes[position + 2] << 8) | bytes[position + 3]);
    }

    return position;
}
} // namespace tarnix::test
