// Each plug-in library as a host uses it: loaded, instantiated, played, its
// editor opened and closed, unloaded; then again, and with a second copy of
// the same library loaded beside it. When it is over, the library must be
// gone and no thread of it left, in a host that keeps Xlib's default error
// handler on an X server with no window manager.

#include "Guest.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

namespace fs = std::filesystem;

namespace tarnix::guest
{
namespace
{
constexpr int frames = 8192;
constexpr int idlePasses = 10;

struct Format
{
    const char* name;
    std::unique_ptr<Library> (*load) (const std::string&);
    const char* builtBinary;
};

const Format formats[] = {
    { "Clap", loadClap, TARNIX_CLAP_BINARY },
    { "Lv2", loadLv2, TARNIX_LV2_BINARY },
    { "Vst3", loadVst3, TARNIX_VST3_BINARY },
};

// Names the format in test output, in place of the struct's bytes.
void PrintTo (const Format& format, std::ostream* out) { *out << format.name; }

bool isLoaded (const std::string& path)
{
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);

    if (handle != nullptr)
        dlclose (handle);

    return handle != nullptr;
}

std::vector<std::string> threadNames()
{
    std::vector<std::string> names;

    for (const auto& task : fs::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        names.push_back (name);
    }

    std::sort (names.begin(), names.end());
    return names;
}

void idle (Editor& editor)
{
    for (int i = 0; i < idlePasses; ++i)
    {
        editor.idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

class GuestTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run";

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        baselineThreads = threadNames();
        folder = fs::temp_directory_path() / ("tarnix-guest-" + std::to_string (getpid()) + "-" + GetParam().name);
        fs::create_directories (folder);
    }

    void TearDown() override
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }

        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    // A copy of the built binary in a folder of its own: another path, so
    // another library to the dynamic loader, as a second installation is.
    std::string copyOfLibrary (const std::string& copyName)
    {
        const fs::path built (GetParam().builtBinary);
        const auto copy = folder / copyName / built.filename();
        fs::create_directories (copy.parent_path());
        fs::copy_file (built, copy);
        return copy.string();
    }

    std::unique_ptr<Library> load (const std::string& path) { return GetParam().load (path); }

    // What one instance of one copy alone plays, twice in a row (the second
    // time its noise goes on where it stopped): the reference for the others.
    std::vector<std::vector<float>> renderAlone (const std::string& path)
    {
        auto library = load (path);
        auto instance = library != nullptr ? library->instantiate() : nullptr;

        if (instance == nullptr)
            return {};

        auto first = instance->render (frames);
        return { first, instance->render (frames) };
    }

    // The threads a library started end with it; a detached one may take a moment.
    void expectNoThreadLeft()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (threadNames() != baselineThreads && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        EXPECT_EQ (threadNames(), baselineThreads);
    }

    ::Display* display = nullptr;
    ::Window parent = 0;
    std::vector<std::string> baselineThreads;
    fs::path folder;
};

TEST_P (GuestTest, TenLoadsPlayOpenTheEditorAndLeaveNothingBehind)
{
    const auto path = copyOfLibrary ("cycles");
    std::vector<float> firstRender;

    for (int cycle = 0; cycle < 10; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        {
            auto library = load (path);
            ASSERT_NE (library, nullptr);

            auto instance = library->instantiate();
            ASSERT_NE (instance, nullptr);
            const auto output = instance->render (frames);

            if (cycle == 0)
            {
                firstRender = output;
                EXPECT_GT (*std::max_element (output.begin(), output.end()), 0.01f) << "the plug-in played nothing";
            }
            else
            {
                EXPECT_EQ (output, firstRender) << "a reloaded library plays differently";
            }

            auto editor = library->openEditor (display, parent);
            ASSERT_NE (editor, nullptr);
            idle (*editor);
        }

        EXPECT_FALSE (isLoaded (path)) << "the library stayed in the process after its last use";
    }

    expectNoThreadLeft();
}

TEST_P (GuestTest, TwoCopiesKeepTheirOwnCodeAndDataAndUnloadApart)
{
    const auto first = copyOfLibrary ("first");
    const auto second = copyOfLibrary ("second");
    const auto reference = renderAlone (first);
    ASSERT_EQ (reference.size(), 2u);

    // The instance from one copy and the editor from the other, then the other
    // way round; the copy loaded first goes while the other's object lives on.
    for (const bool editorFromFirst : { false, true })
    {
        SCOPED_TRACE (editorFromFirst ? "editor from the first copy" : "instance from the first copy");

        auto firstLibrary = load (first);
        auto secondLibrary = load (second);
        ASSERT_TRUE (firstLibrary != nullptr && secondLibrary != nullptr);

        auto& instanceLibrary = editorFromFirst ? *secondLibrary : *firstLibrary;
        auto& editorLibrary = editorFromFirst ? *firstLibrary : *secondLibrary;

        auto instance = instanceLibrary.instantiate();
        auto editor = editorLibrary.openEditor (display, parent);
        ASSERT_TRUE (instance != nullptr && editor != nullptr);
        idle (*editor);
        EXPECT_EQ (instance->render (frames), reference[0]);

        if (editorFromFirst)
            editor.reset();
        else
            instance.reset();

        firstLibrary.reset();
        EXPECT_FALSE (isLoaded (first)) << "the first copy stayed while the second was in use";

        if (editorFromFirst)
            EXPECT_EQ (instance->render (frames), reference[1]) << "the second copy plays differently once the first is gone";
        else
            idle (*editor);

        instance.reset();
        editor.reset();
        secondLibrary.reset();
        EXPECT_FALSE (isLoaded (second));
    }

    expectNoThreadLeft();
}

INSTANTIATE_TEST_SUITE_P (Formats, GuestTest, testing::ValuesIn (formats),
                          [] (const testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });
} // namespace
} // namespace tarnix::guest
