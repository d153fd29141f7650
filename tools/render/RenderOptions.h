#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tarnix::render
{
constexpr int defaultBlockSize = 512;
constexpr int maxBlockSize = 65536;
constexpr const char* defaultDemoFile = "tarnix-demo.wav";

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
    juce::String inputPath;  // empty: render the built-in demo
    juce::String outputPath; // never empty after a successful parse of a render
    std::vector<ParameterAssignment> assignments;
    juce::String presetName; // a factory preset, checked against the table
    juce::String stateInPath;
    juce::String stateOutPath;
    int blockSize = defaultBlockSize;
    int bits = 0; // 0: follow the input
    bool force = false;
    bool quiet = false;

    bool rendersDemo() const { return inputPath.isEmpty(); }
};

// Reads the command line (without the program name). On failure the message
// says which argument is wrong and why.
juce::Result parseArguments (const juce::StringArray& args, Options& options);

juce::String usageText();
} // namespace tarnix::render
