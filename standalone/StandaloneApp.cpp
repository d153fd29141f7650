// The standalone app: JUCE's own, with our window class. Settings live in
// ~/.config/Tarnix.settings, as with JUCE's stock app.

#include "CommandLine.h"
#include "StandaloneWindow.h"

#include <iostream>

namespace
{
// Owns the settings and the window. The constructor sets where the settings are stored, so
// initialise can hand them to the window; shutdown takes both down in the opposite order.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        // The final false leaves the settings owned by properties; the window only borrows them.
        window = std::make_unique<StandaloneWindow> (getApplicationName(), background, properties.getUserSettings(), false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window goes first: it uses the settings, and anything it changes in them while
        // closing is still saved by the next line.
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // Saved before the dialogs are dismissed, and again on each retry below.
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // Open dialogs close first; quitting waits until they have.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Asks again after 100 ms, and repeats until no modal component is left to cancel. The
            // lambda captures nothing and looks the app up afresh, as it may be gone by then.
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace

#if JUCE_LINUX || JUCE_BSD
// Our own main: --help and --version must work, and a missing display must
// be said, before JUCE starts (without a display it crashes).
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

int main (int argc, char* argv[])
{
    if (const auto answer = tarnix::standalone::answerCommandLine (argc, argv, JucePlugin_VersionString,
                                                                   tarnix::standalone::canOpenDisplay))
    {
        // Both streams are written whatever the answer, since the text that does not apply is
        // empty.
        std::cout << answer->text << std::flush;
        std::cerr << answer->error << std::flush;
        return answer->exitCode;
    }

    // JUCE's main creates the app through this pointer, so it has to be set before the call below.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
#else
// On other platforms JUCE's macro supplies the entry point, and answerCommandLine is not consulted
// here.
START_JUCE_APPLICATION (StandaloneApp)
#endif
