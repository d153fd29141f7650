#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace tarnix::render
{
enum ExitCode
{
    exitSuccess = 0,
    exitFailure = 1,      // the render could not be done (files, formats)
    exitUsage = 2,        // a mistake on the command line
    exitInterrupted = 130 // Ctrl-C; other signals give 128 + their number
};

// Where the program talks to: stdout and stderr in the real program, strings
// in tests.
struct Console
{
    std::function<void (const juce::String&)> out;
    std::function<void (const juce::String&)> err;
    bool errIsTerminal = false;                   // allows the progress bar
    const std::atomic<bool>* cancel = nullptr;    // set by a signal, or when stdout is closed
    const std::atomic<int>* stopSignal = nullptr; // what set `cancel`: SIGINT, SIGTERM, SIGHUP, SIGPIPE
};

// How a stop is told ("interrupted", "terminated (SIGTERM)", ...) and the
// exit status it gives: 128 + the signal's number, 130 for Ctrl-C.
juce::String describeStop (const Console& console);
int stopExitCode (const Console& console);

// The whole program: parses `args` (without the program name), renders, and
// returns the exit status. Every failure is reported as one line on `err`.
int runRenderer (const juce::StringArray& args, Console& console);

juce::String versionText();
} // namespace tarnix::render
