#include "RenderApp.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace
{
std::atomic<bool> interrupted { false };

// The first Ctrl-C stops the render cleanly (no partial file); a second one
// ends the program at once.
extern "C" void onInterrupt (int signalNumber)
{
    interrupted.store (true);
    std::signal (signalNumber, SIG_DFL);
}

bool stderrIsTerminal()
{
#if JUCE_WINDOWS
    return false;
#else
    return ::isatty (::fileno (stderr)) != 0;
#endif
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    // The processor's parameter tree needs the message manager; no window opens.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    tarnix::render::Console console;
    console.out = [] (const juce::String& text) {
        std::fputs (text.toRawUTF8(), stdout);
        std::fflush (stdout);
    };
    console.err = [] (const juce::String& text) {
        std::fputs (text.toRawUTF8(), stderr);
        std::fflush (stderr);
    };
    console.errIsTerminal = stderrIsTerminal();
    console.cancel = &interrupted;

    return tarnix::render::runRenderer (args, console);
}
