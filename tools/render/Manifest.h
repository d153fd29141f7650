#pragma once

#include "ParameterSettings.h"

#include <memory>

namespace tarnix::render
{
// What became of one file, as one line of the manifest.
struct ManifestEntry
{
    juce::String input, output; // as shown in messages
    juce::String status;        // "written", "skipped", "failed" or "stopped"
    juce::String message;       // why it failed or was skipped; warnings of a written file
    juce::int64 frames = -1;    // -1: not rendered (null)
    double sampleRate = 0.0;    // 0: not rendered (null)
    float peak = -1.0f;         // the output's largest absolute sample (1 = 0 dBFS); < 0: null
};

// `text` as a JSON string, quotes included. Control characters, quotes and
// backslashes are escaped; a byte of a name that is not UTF-8 (see
// fromSystemBytes) is written as \udc80..\udcff, the lone surrogate that
// Python's surrogateescape reads back as that byte.
juce::String jsonString (const juce::String& text);

// Every parameter by ID with its value in its own units: a number, or
// true/false for a switch.
juce::String settingsJson (const NormalisedValues& values);

// A file of JSON lines that several processes may append to at once: it is
// opened with O_APPEND and each line goes out in a single write(), so lines
// never mix on a local file system.
class Manifest
{
public:
    ~Manifest();

    // Opens (or creates) `file`, which must be a regular file if it exists.
    static juce::Result open (const juce::File& file, std::unique_ptr<Manifest>& manifest);

    // The `settings` member of every line, as settingsJson() gives it.
    void setSettings (const juce::String& json) { settings = json; }

    juce::Result append (const ManifestEntry& entry);

    // The line append() writes, without its newline.
    juce::String line (const ManifestEntry& entry) const;

private:
    explicit Manifest (int descriptor) : fd (descriptor) {}

    int fd;
    juce::String settings = "{}";
};
} // namespace tarnix::render
