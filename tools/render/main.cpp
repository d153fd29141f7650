#include "AtomicFile.h"
#include "PathBytes.h"
#include "RenderApp.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace
{
std::atomic<bool> stopping { false };
std::atomic<int> stopSignal { 0 };

// The first signal stops the render cleanly: no partial file, complete
// outputs kept, one line saying what was not written. A second one ends the
// program at once, still leaving no temporary file behind.
extern "C" void onStopSignal (int signalNumber)
{
    auto none = 0;
    stopSignal.compare_exchange_strong (none, signalNumber);

    if (! stopping.exchange (true))
        return;

#if ! JUCE_WINDOWS
    tarnix::render::removeTemporaryFilesNow();

    if (! tarnix::render::writeStopAtOnceLine (STDERR_FILENO))
    {
        static const char message[] = "tarnix-render: error: stopped at once by a second signal: no file was left half-written\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
    }

    const auto first = stopSignal.load();
    ::_exit (first == SIGINT ? 130 : 128 + first);
#endif
}

void handleStopSignals()
{
#if JUCE_WINDOWS
    std::signal (SIGINT, onStopSignal);
    std::signal (SIGTERM, onStopSignal);
#else
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);

    for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction (signalNumber, &action, nullptr);

    // A closed stdout is seen as a failed write, which stops the work the
    // same way, instead of killing the program in the middle of it.
    std::signal (SIGPIPE, SIG_IGN);

    // Past a file size limit (ulimit -f) a write fails and is reported, where
    // the signal would kill the program with its temporary file left behind.
    std::signal (SIGXFSZ, SIG_IGN);
#endif
}

// Names in messages go out as the bytes they are on disk.
void writeOrStop (FILE* stream, const juce::String& text)
{
    const auto bytes = tarnix::render::toSystemBytes (text);

    if (std::fwrite (bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::fflush (stream) != 0)
    {
#if ! JUCE_WINDOWS
        if (stream == stdout && errno == EPIPE)
        {
            auto none = 0;
            stopSignal.compare_exchange_strong (none, SIGPIPE);
            stopping.store (true);
        }
#endif
        std::clearerr (stream);
    }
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

    // Bytes that are not UTF-8 (a Latin-1 file name) are kept, not mangled.
    for (int i = 1; i < argc; ++i)
        args.add (tarnix::render::fromSystemBytes (argv[i]));

    handleStopSignals();

    tarnix::render::Console console;
    console.out = [] (const juce::String& text) { writeOrStop (stdout, text); };
    console.err = [] (const juce::String& text) { writeOrStop (stderr, text); };
    console.errIsTerminal = stderrIsTerminal();
    console.cancel = &stopping;
    console.stopSignal = &stopSignal;

    return tarnix::render::runRenderer (args, console);
}
