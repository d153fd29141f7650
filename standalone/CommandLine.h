#pragma once

#include <optional>
#include <string>

// What the app answers before it starts JUCE, which needs a display: --help
// and --version print and end the program; an unknown option, or no
// graphical session to open the window in, is said in one line.
namespace tarnix::standalone
{
struct Answer
{
    int exitCode;
    std::string text;  // for standard output
    std::string error; // for standard error
};

// Nothing when the app should start. displayAvailable is asked only when no
// option ends the program first.
std::optional<Answer> answerCommandLine (int argc, const char* const* argv, const std::string& version,
                                         bool (*displayAvailable)());

// Whether an X display can be opened (through the libX11 JUCE would load).
bool canOpenDisplay();
} // namespace tarnix::standalone
