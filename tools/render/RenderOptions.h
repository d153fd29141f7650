#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tarnix::render
{
constexpr int defaultBlockSize = 512;
constexpr int maxBlockSize = 65536;
constexpr const char* defaultDemoFile = "tarnix-demo.wav";
constexpr int maxJobs = 256;
constexpr int maxShards = 1000000;

// One --set NAME=VALUE, split but not yet checked against the processor.
struct ParameterAssignment
{
    juce::String name;
    juce::String value;
};

enum class Action
{
    render,
    help,
    version,
    listParameters,
    listPresets
};

struct Options
{
    Action action = Action::render;
    juce::String inputPath;       // empty: render the built-in demo
    juce::String outputPath;      // never empty after a successful parse of a single render
    juce::StringArray inputPaths; // with -o DIR: every input, in the order given
    juce::String outputDir;       // -o / --out-dir: render many files into this folder
    juce::String outputFormat;    // --format: "wav", "aiff", "flac", "ogg", "opus", "mp3"; empty keeps each input's
    int jobs = 0;                 // --jobs: files rendered at a time; 0: one per core
    int shardIndex = 0;           // --shard K/N: K, counted from 0
    int shardCount = 0;           // N; 0: the whole batch
    bool skipExisting = false;    // --skip-existing: an output already there counts as done
    juce::String manifestPath;    // --manifest: append a JSON line per file here
    std::vector<ParameterAssignment> assignments;
    juce::String presetName; // a factory or user preset's name, as given
    juce::String stateInPath;
    juce::String stateOutPath;
    int blockSize = defaultBlockSize;
    int bits = 0; // 0: follow the input
    bool force = false;
    bool quiet = false;

    bool rendersDemo() const { return inputPath.isEmpty() && ! rendersBatch(); }
    bool rendersBatch() const { return outputDir.isNotEmpty(); }
    bool isSharded() const { return shardCount > 0; }
};

// Reads the command line (without the program name). On failure the message
// says which argument is wrong and why.
juce::Result parseArguments (const juce::StringArray& args, Options& options);

juce::String usageText();
} // namespace tarnix::render
