/*
 * Decides from the arguments, and then from the display check, whether the program ends early with
 * a text and exit code or goes on to start. The display check loads libX11 at run time and opens a
 * trial connection, which it closes again at once.
 */
#include "CommandLine.h"

#include <cstdlib>
#include <string_view>

#if defined(__linux__) || defined(__FreeBSD__)
 #include <dlfcn.h>
#endif

namespace tarnix::standalone
{
std::optional<Answer> answerCommandLine (int argc, const char* const* argv, const std::string& version,
                                         bool (*displayAvailable)())
{
    // The first option decides: "--version --help" prints the version. Arguments without a leading
    // dash, and empty ones, are passed over.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument (argv[i]);

        if (argument == "--help" || argument == "-h")
            return Answer { 0,
                            "Usage: tarnix [--help] [--version]\n"
                            "Opens the Tarnix effect in a window of its own, between the sound card's input and output.\n"
                            "The input is muted at first, against feedback: Options > Audio/MIDI Settings unmutes it\n"
                            "and chooses the audio device. The Presets button loads and saves presets.\n"
                            "Settings are kept in ~/.config/Tarnix.settings. See man tarnix.\n",
                            {} };

        if (argument == "--version")
            return Answer { 0, "Tarnix " + version + "\n", {} };

        if (! argument.empty() && argument.front() == '-')
            return Answer { 2, {}, "tarnix: unknown option " + std::string (argument) + " (see tarnix --help)\n" };
    }

    // A null displayAvailable skips this check.
    if (displayAvailable != nullptr && ! displayAvailable())
        return Answer { 1, {}, "tarnix: needs a graphical session: no X display could be opened (is DISPLAY set?)\n" };

    return std::nullopt;
}

bool canOpenDisplay()
{
#if defined(__linux__) || defined(__FreeBSD__)
    const char* name = std::getenv ("DISPLAY");

    // An unset or empty DISPLAY is settled here, without loading the library.
    if (name == nullptr || *name == '\0')
        return false;

    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (xlib == nullptr)
        return false;

    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    const auto open = reinterpret_cast<Open> (dlsym (xlib, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close> (dlsym (xlib, "XCloseDisplay"));
    // Both functions must be found before connecting, since a connection that could not be closed
    // would leak.
    void* display = open != nullptr && close != nullptr ? open (nullptr) : nullptr;

    if (display != nullptr)
        close (display);

    // Unloaded only after the connection is closed, because close points into this library.
    dlclose (xlib);
    return display != nullptr;
#else
    return true;
#endif
}
} // namespace tarnix::standalone
