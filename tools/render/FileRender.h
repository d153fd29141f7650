#pragma once

#include "AtomicFile.h"
#include "AudioFiles.h"
#include "RenderApp.h"
#include "RenderEngine.h"

#include <optional>

namespace tarnix::render
{
struct Failure
{
    juce::String message; // one line, without the "tarnix-render: error: " prefix
    int exitCode = exitFailure;
};

// One input rendered into one output file.
struct FileJob
{
    juce::File inFile;   // juce::File(): the built-in demo
    juce::String inName; // names as the user gave them, for messages
    juce::File outFile;
    juce::String outName;
    int bits = 0; // 0: follow the input
    int blockSize = 512;
    bool overlapFileAccess = true; // see render()
};

// A finished render: the output complete and read back, in a temporary file
// that the caller moves into place (or drops, which deletes it).
struct RenderedFile
{
    std::unique_ptr<AtomicFile> output;
    RenderStats stats;
    int numChannels = 0;
    double sampleRate = 0.0; // known before the render starts
    FileType outType = FileType::unsupported;
    int bits = 0;
};

struct FileRenderHooks
{
    std::function<void (const juce::String&)> warn; // one line, without prefix
    ProgressCallback progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Reads IN (only the samples really in it: a file shorter than its header
// claims is rendered as far as it goes, with a warning), runs it through
// `processor` and writes OUT's format next to OUT. Nothing is left behind on
// failure or cancellation; a NaN or infinite output sample is a failure.
std::optional<Failure> renderToTemporaryFile (const FileJob& job,
                                              BlockProcessor& processor,
                                              AudioFileFormats& formats,
                                              RenderedFile& rendered,
                                              const FileRenderHooks& hooks = {});

#if JUCE_MODULE_AVAILABLE_juce_audio_processors
// The same through a plug-in processor (see PluginBlockProcessor).
inline std::optional<Failure> renderToTemporaryFile (const FileJob& job,
                                                     juce::AudioProcessor& processor,
                                                     AudioFileFormats& formats,
                                                     RenderedFile& rendered,
                                                     const FileRenderHooks& hooks = {})
{
    PluginBlockProcessor blocks (processor);
    return renderToTemporaryFile (job, blocks, formats, rendered, hooks);
}
#endif

// The checks on a file about to be written that need no audio: not a
// directory, a link or any other kind of file but a regular one, not
// existing unless `force`, its folder there.
std::optional<Failure> checkOutputPath (const juce::String& shownPath, const juce::File& file, bool force, const juce::String& what);

// The same file, by name or on disk.
bool samePath (const juce::File& a, const juce::File& b);
} // namespace tarnix::render
