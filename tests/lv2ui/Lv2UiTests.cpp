#include "EditorSizeAtoms.h"
#include "EditorTestSupport.h"
#include "Lv2Ports.h"
#include "Lv2UiHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <dlfcn.h>
#include <limits>

using namespace tarnix::test::lv2ui;
using tarnix::test::lv2::EditorSizeAtoms;
namespace ports = tarnix::lv2;
using KestroParameters::Param;

// The LV2 UI as a host shows it: embedded in the host's X11 window, run from
// the host's idle calls, and talking to the plug-in through its ports only.
namespace
{
bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

constexpr std::uint32_t portOf (Param p) { return ports::parameterPort ((std::size_t) p); }

// Where the editor puts its controls at a size, read from an editor of the
// test's own: the plug-in's components live in its own copy of JUCE.
struct Layout
{
    explicit Layout (juce::Rectangle<int> size)
    {
        KestrotarnixAudioProcessor processor;
        KestrotarnixAudioProcessorEditor editor (processor, 1920.0f);
        editor.setSize (size.getWidth(), size.getHeight());
        const editor_test::EditorParts parts (editor);
        std::array<std::size_t, 3> seen {}; // per group

        for (const auto& row : KestroParameters::parameterTable)
        {
            const auto n = seen[(std::size_t) row.group]++;
            juce::Component* part = nullptr;

            switch (row.group)
            {
                case KestroParameters::EditorGroup::fader: part = parts.faders.at (n); break;
                case KestroParameters::EditorGroup::dial: part = parts.dials.at (n); break;
                case KestroParameters::EditorGroup::toggle: part = parts.buttons.at (n); break;
            }

            controls[(std::size_t) row.param] = part->getBounds();
        }

        meter = parts.meter->getBounds();
    }

    juce::Rectangle<int> of (Param p) const { return controls[(std::size_t) p]; }

    std::array<juce::Rectangle<int>, KestroParameters::parameterCount> controls;
    juce::Rectangle<int> meter;
};
} // namespace

// An open UI in a host window, drawn once; skipped without a display.
class Lv2UiOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (xvfb-run)";

        ASSERT_NE (library.descriptor, nullptr);
        ui = std::make_unique<HostedUi> (library);
        ASSERT_TRUE (ui->isOpen());
        ASSERT_TRUE (ui->idleUntilDrawn());
    }

    UiLibrary library { TARNIX_LV2_BUNDLE };
    std::unique_ptr<HostedUi> ui;
};

TEST (Lv2Ui, EmbedsTheEditorInTheHostsWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    UiLibrary library (TARNIX_LV2_BUNDLE);
    ASSERT_NE (library.descriptor, nullptr);
    EXPECT_STREQ (library.descriptor->URI, ports::uiUri);
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library.handle, "lv2ui_descriptor"));
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry (1), nullptr);
    EXPECT_NE (library.descriptor->extension_data (LV2_UI__idleInterface), nullptr);
    EXPECT_EQ (library.descriptor->extension_data (LV2_UI__showInterface), nullptr);

    HostedUi ui (library);
    ASSERT_TRUE (ui.isOpen());

    // The editor's window is the widget, the host's window's child, and the
    // host was told its size, which keeps 3:2.
    EXPECT_EQ (ui.childrenOfParent(), std::vector<XWindow> { ui.widgetWindow() });

    ASSERT_FALSE (ui.sizesAsked.empty());
    const auto size = ui.sizesAsked.back();
    EXPECT_GT (size.x, 300);
    EXPECT_NEAR (size.x * 2, size.y * 3, 3);
    EXPECT_EQ (ui.widgetBounds().getWidth(), size.x);
    EXPECT_EQ (ui.widgetBounds().getHeight(), size.y);

    // Drawn, from the host's idle calls only.
    ASSERT_TRUE (ui.idleUntilDrawn());
    const auto shot = ui.capture();
    savePng (shot, "lv2-ui.png");
    EXPECT_GT (coloursIn (shot), 50u) << "see " << TARNIX_SCREENSHOT_DIR "/lv2-ui.png";
    EXPECT_TRUE (ui.writes.empty());
    EXPECT_TRUE (ui.touches.empty());
}

// A click on a switch reaches the host as a write of its new value inside a
// gesture; the control follows the host's values in between, so the next
// click writes the opposite of what the host set. Touch and resize are optional.
TEST (Lv2Ui, AClickOnASwitchIsWrittenToItsPort)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    UiLibrary library (TARNIX_LV2_BUNDLE);
    ASSERT_NE (library.descriptor, nullptr);
    const auto mono = portOf (Param::mono);

    for (const bool offered : { true, false })
    {
        SCOPED_TRACE (offered ? "with touch and resize" : "without touch and resize");
        HostedUi ui (library, { true, offered, offered });
        ASSERT_TRUE (ui.isOpen());
        ASSERT_TRUE (ui.idleUntilDrawn());
        const auto button = Layout (ui.widgetBounds().withZeroOrigin()).of (Param::mono).getCentre();

        ui.click (button);
        ui.idle (10);
        EXPECT_EQ (ui.writes, (std::vector<HostedUi::Write> { { mono, 1.0f } }));
        EXPECT_EQ (ui.badWrites, 0);
        if (offered)
        {
            EXPECT_EQ (ui.touches, (std::vector<HostedUi::Touch> { { mono, true }, { mono, false } }));
        }

        // The host tells the UI of the value it was sent, then automation
        // turns the switch off: nothing comes back.
        ui.portEvent (mono, 1.0f);
        ui.portEvent (mono, 0.0f);
        ui.idle (5);
        EXPECT_EQ (ui.writes.size(), 1u);

        ui.click (button);
        ui.idle (10);
        ASSERT_EQ (ui.writes.size(), 2u);
        EXPECT_EQ (ui.writes[1], (HostedUi::Write { mono, 1.0f }));
    }
}

// A host's value moves its control and nothing else, and is not written back.
TEST_F (Lv2UiOpen, HostValuesMoveTheirControlOnly)
{
    const Layout layout (ui->widgetBounds().withZeroOrigin());

    const struct
    {
        Param param;
        float value;
        bool moves;
    } cases[] = {
        { Param::input, 20.0f, true },
        { Param::input, 1000.0f, false }, // beyond the range: the end it already shows
        { Param::movement, 10.0f, true },
        { Param::hissVolume, -30.0f, true },
        { Param::mono, 0.3f, true }, // a toggled port is on above zero
        { Param::mono, 1.0f, false },
        { Param::clip, 0.0f, true },
        { Param::input, -20.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (KestroParameters::rowOf (c.param).id) + " = " + juce::String (c.value));
        const auto before = ui->capture();
        ui->portEvent (portOf (c.param), c.value);
        ui->idle (8);
        const auto changed = changedArea (before, ui->capture());

        if (c.moves)
        {
            EXPECT_FALSE (changed.isEmpty());
            EXPECT_TRUE (layout.of (c.param).contains (changed)) << changed.toString() << " outside " << layout.of (c.param).toString();
        }
        else
        {
            EXPECT_TRUE (changed.isEmpty()) << changed.toString();
        }
    }

    savePng (ui->capture(), "lv2-ui-host-values.png");
    EXPECT_TRUE (ui->writes.empty());
    EXPECT_TRUE (ui->touches.empty());
}

// Events no control port sends are ignored: nothing is drawn or written.
TEST_F (Lv2UiOpen, MalformedPortEventsChangeNothing)
{
    const auto before = ui->capture();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const double wide = 20.0;
    const float ten = 10.0f;
    const auto input = portOf (Param::input);

    ui->portEvent (input, nan);
    ui->portEvent (input, infinity);
    ui->portEvent (input, -infinity);
    ui->portEvent (input, sizeof (wide), 0, &wide); // not a float
    ui->portEvent (input, sizeof (ten), 17, &ten);  // a protocol the UI does not take
    ui->portEvent (input, sizeof (ten), 0, nullptr);
    ui->portEvent (ports::meter, nan);
    ui->portEvent (ports::meter, infinity);
    ui->portEvent (ports::inputLeft, ten); // audio
    ui->portEvent (ports::latency, ten);
    ui->portEvent (ports::numPorts, ten);
    ui->portEvent (0xffffffffu, ten);

    // On the notify port, nothing that is a size for the editor.
    const EditorSizeAtoms atoms (uridMap());
    const auto set = atoms.urid (LV2_PATCH__Set);
    const auto sides = [&] (std::vector<int32_t> values) { return atoms.vector (atoms.forge.Int, std::move (values)); };
    const auto size = atoms.set (1050, 700);
    const auto eventTransfer = urid (LV2_ATOM__eventTransfer);
    ui->notify (atoms.get());
    ui->notify (atoms.object (set, atoms.urid ("urn:example:another-property"), sides ({ 1050, 700 })));
    ui->notify (atoms.object (set, atoms.editorSize, sides ({ 1050, 700, 1 })));
    ui->notify (atoms.set (-1050, 700));
    ui->portEvent (ports::atomNotify, (std::uint32_t) size.size() - 8, eventTransfer, size.data()); // cut short
    ui->portEvent (ports::atomNotify, (std::uint32_t) size.size(), 0, size.data());                 // not as an event
    ui->portEvent (ports::atomNotify, (std::uint32_t) size.size(), eventTransfer, nullptr);
    ui->portEvent (ports::atomControl, (std::uint32_t) size.size(), eventTransfer, size.data()); // the plug-in's input
    ui->idle (8);

    EXPECT_TRUE (changedArea (before, ui->capture()).isEmpty());
    EXPECT_TRUE (ui->writes.empty());
    EXPECT_EQ (ui->messages.size(), 1u) << "only the question it asked as it opened";
    EXPECT_EQ (ui->badWrites, 0);
}

// The plug-in sends the meter's value with its fall already applied: the
// needle shows each value as it comes, and only the meter moves.
TEST_F (Lv2UiOpen, TheMeterFollowsItsPort)
{
    const Layout layout (ui->widgetBounds().withZeroOrigin());
    const auto atRest = ui->capture();

    ui->portEvent (ports::meter, 1.0f);
    ui->idle (8);
    const auto full = ui->capture();
    const auto changed = changedArea (atRest, full);
    EXPECT_FALSE (changed.isEmpty());
    EXPECT_TRUE (layout.meter.contains (changed)) << changed.toString() << " outside " << layout.meter.toString();

    // Held while the value stays: the UI adds no fall of its own.
    ui->idle (40);
    EXPECT_TRUE (changedArea (full, ui->capture()).isEmpty());

    ui->portEvent (ports::meter, 0.25f);
    ui->idle (8);
    const auto lower = ui->capture();
    EXPECT_FALSE (changedArea (full, lower).isEmpty());
    EXPECT_FALSE (changedArea (atRest, lower).isEmpty());

    ui->portEvent (ports::meter, 0.0f);
    ui->idle (8);
    EXPECT_TRUE (changedArea (atRest, ui->capture()).isEmpty());
    EXPECT_TRUE (ui->writes.empty());
}

// The host's sizes are brought within the editor's limits and 3:2, and the
// host hears of every size the editor takes that it did not ask for itself.
TEST_F (Lv2UiOpen, ResizesWithinItsLimitsAndTellsTheHost)
{
    // A size it can take is taken as it is.
    auto asked = ui->sizesAsked.size();
    ASSERT_EQ (ui->requestSize (900, 600), 0);
    ui->idle (3);
    EXPECT_EQ (ui->widgetBounds().withZeroOrigin(), juce::Rectangle<int> (900, 600));
    EXPECT_EQ (ui->sizesAsked.size(), asked);

    // Far too small and far too large come back inside the limits, and the host is told.
    const auto sizeFor = [&] (int width, int height) {
        EXPECT_EQ (ui->requestSize (width, height), 0);
        ui->idle (3);
        const auto taken = ui->widgetBounds().withZeroOrigin();
        EXPECT_FALSE (ui->sizesAsked.empty());
        if (! ui->sizesAsked.empty())
        {
            EXPECT_EQ (ui->sizesAsked.back(), juce::Point<int> (taken.getWidth(), taken.getHeight()));
        }
        EXPECT_NEAR (taken.getWidth() * 2, taken.getHeight() * 3, 3);
        return taken;
    };
    const auto smallest = sizeFor (10, 10);
    const auto largest = sizeFor (100000, 100000);
    EXPECT_GT (smallest.getWidth(), 10);
    EXPECT_LT (largest.getWidth(), 100000);
    EXPECT_LT (smallest.getWidth(), 900);
    EXPECT_GT (largest.getWidth(), 900);

    // No size at all is refused and changes nothing.
    asked = ui->sizesAsked.size();
    EXPECT_NE (ui->requestSize (0, 600), 0);
    EXPECT_NE (ui->requestSize (-900, -600), 0);
    ui->idle (3);
    EXPECT_EQ (ui->widgetBounds().withZeroOrigin(), largest);
    EXPECT_EQ (ui->sizesAsked.size(), asked);

    // The user drags the editor's corner: the host's window follows.
    ASSERT_EQ (ui->requestSize (900, 600), 0);
    ui->idle (5);
    ui->drag ({ 895, 595 }, { 955, 635 });
    ui->idle (10);
    const auto dragged = ui->widgetBounds().withZeroOrigin();
    EXPECT_GT (dragged.getWidth(), 900);
    ASSERT_GT (ui->sizesAsked.size(), asked);
    EXPECT_EQ (ui->sizesAsked.back(), juce::Point<int> (dragged.getWidth(), dragged.getHeight()));
    EXPECT_EQ (ui->parentSize(), dragged);
}

// The plug-in keeps the editor's size for the state: the UI asks for it as it
// opens, takes the size the plug-in tells it without sending it back, and
// sends every other size the editor takes, by the host or by its corner.
// Without urid:map there are no messages, and the rest works.
TEST_F (Lv2UiOpen, TheEditorsSizeGoesToThePluginAndComesBack)
{
    const EditorSizeAtoms atoms (uridMap());
    using Size = std::pair<int, int>;

    ASSERT_EQ (ui->messages.size(), 1u);
    EXPECT_EQ (ui->messages[0].port, ports::atomControl);
    EXPECT_TRUE (atoms.isGet (ui->messages[0].atom));

    // Each new size the editor takes is sent once, to the control port.
    const auto sentSince = [&] (std::size_t count) {
        std::vector<std::optional<Size>> sizes;
        for (auto i = count; i < ui->messages.size(); ++i)
        {
            EXPECT_EQ (ui->messages[i].port, ports::atomControl);
            sizes.push_back (atoms.sizeIn (ui->messages[i].atom));
        }
        return sizes;
    };
    const auto sizeOf = [] (juce::Rectangle<int> r) { return std::optional<Size> (Size { r.getWidth(), r.getHeight() }); };
    using Sent = std::vector<std::optional<Size>>;

    auto count = ui->messages.size();
    ASSERT_EQ (ui->requestSize (900, 600), 0);
    ASSERT_EQ (ui->requestSize (900, 600), 0);
    ui->idle (3);
    EXPECT_EQ (sentSince (count), (Sent { Size { 900, 600 } }));

    // Too small for its limits: the size it took.
    count = ui->messages.size();
    ASSERT_EQ (ui->requestSize (10, 10), 0);
    ui->idle (3);
    EXPECT_EQ (sentSince (count), (Sent { sizeOf (ui->widgetBounds()) }));

    // The corner, dragged by the user.
    ASSERT_EQ (ui->requestSize (900, 600), 0);
    ui->idle (5);
    count = ui->messages.size();
    ui->drag ({ 895, 595 }, { 955, 635 });
    ui->idle (10);
    const auto dragged = ui->widgetBounds().withZeroOrigin();
    EXPECT_GT (dragged.getWidth(), 900);
    const auto afterDrag = sentSince (count);
    ASSERT_FALSE (afterDrag.empty());
    EXPECT_EQ (afterDrag.back(), sizeOf (dragged));

    // The plug-in's size: the editor and the host's window take it, and
    // neither it nor the host's same size afterwards goes back.
    count = ui->messages.size();
    ui->notify (atoms.set (1050, 700));
    ui->idle (3);
    EXPECT_EQ (ui->widgetBounds().withZeroOrigin(), juce::Rectangle<int> (1050, 700));
    ASSERT_FALSE (ui->sizesAsked.empty());
    EXPECT_EQ (ui->sizesAsked.back(), juce::Point<int> (1050, 700));
    EXPECT_EQ (ui->parentSize(), juce::Rectangle<int> (1050, 700));
    ASSERT_EQ (ui->requestSize (1050, 700), 0);
    ui->idle (3);
    EXPECT_TRUE (sentSince (count).empty());

    // A size past the editor's limits becomes its largest, and that is the
    // size the plug-in keeps, as a VST3 editor stores the size it opened at.
    ui->notify (atoms.set (20000, 13334));
    ui->idle (3);
    const auto largest = ui->widgetBounds().withZeroOrigin();
    EXPECT_LT (largest.getWidth(), 20000);
    EXPECT_EQ (sentSince (count), (Sent { sizeOf (largest) }));
    EXPECT_EQ (ui->badWrites, 0);

    HostedUi unmapped (library, { true, true, true, false });
    ASSERT_TRUE (unmapped.isOpen());
    ASSERT_EQ (unmapped.requestSize (900, 600), 0);
    unmapped.notify (atoms.set (1050, 700));
    unmapped.idle (3);
    EXPECT_EQ (unmapped.widgetBounds().withZeroOrigin(), juce::Rectangle<int> (900, 600));
    EXPECT_TRUE (unmapped.messages.empty());
    EXPECT_EQ (unmapped.badWrites, 0);
}

// Without its window or for another plug-in there is no UI, and nothing of
// it is left behind.
TEST (Lv2Ui, RefusedWithoutAParentWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    const auto threadsBefore = countThreads();
    {
        UiLibrary library (TARNIX_LV2_BUNDLE);
        ASSERT_NE (library.descriptor, nullptr);

        HostedUi noParent (library, { false, true, true });
        EXPECT_FALSE (noParent.isOpen());
        HostedUi otherPlugin (library, {}, "urn:example:another-plugin");
        EXPECT_FALSE (otherPlugin.isOpen());

        // A host that takes no widget back, or passes no features at all.
        const auto* d = library.descriptor;
        const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (otherPlugin.parentWindow()) };
        const LV2_Feature* features[] = { &parent, nullptr };
        LV2UI_Widget widget = nullptr;
        EXPECT_EQ (d->instantiate (d, ports::pluginUri, library.bundlePath.c_str(), nullptr, nullptr, nullptr, features), nullptr);
        EXPECT_EQ (d->instantiate (d, ports::pluginUri, library.bundlePath.c_str(), nullptr, nullptr, &widget, nullptr), nullptr);
    }
    EXPECT_EQ (countThreads(), threadsBefore);
}

// Cleanup takes the editor out of the host's window and stops JUCE; once the
// host unloads the binary, no thread of it is left.
TEST (Lv2Ui, CleanupAndUnloadLeaveNothingRunning)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    const auto threadsBefore = countThreads();
    UiLibrary library (TARNIX_LV2_BUNDLE);
    ASSERT_NE (library.descriptor, nullptr);
    {
        HostedUi ui (library);
        ASSERT_TRUE (ui.isOpen());
        ASSERT_TRUE (ui.idleUntilDrawn());
        ui.portEvent (ports::meter, 0.5f);
        ui.portEvent (portOf (Param::age), 3.0f);
        ui.idle (5);
        ui.close();

        // The host's window stays, empty.
        EXPECT_TRUE (ui.childrenOfParent().empty());
    }

    library.unload();
    EXPECT_EQ (countThreads(), threadsBefore);
}

// Two copies of the bundle are two binaries, each with its own JUCE: both UIs
// run side by side, and either may be closed and unloaded first.
TEST (Lv2Ui, TwoCopiesOfTheBundleAtOnce)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    const auto mono = portOf (Param::mono);
    // Threads are counted once the test's own JUCE has started its timer, as its first editor does.
    const Layout warmUp ({ 900, 600 });

    for (const bool firstGoesFirst : { true, false })
    {
        SCOPED_TRACE (firstGoesFirst ? "the first loaded closed first" : "the last loaded closed first");
        const BundleCopy copy;
        const auto threadsBefore = countThreads();

        std::array<std::unique_ptr<UiLibrary>, 2> libraries { std::make_unique<UiLibrary> (TARNIX_LV2_BUNDLE),
                                                              std::make_unique<UiLibrary> (copy.folder.getFullPathName().toStdString()) };
        ASSERT_NE (libraries[0]->descriptor, nullptr);
        ASSERT_NE (libraries[1]->descriptor, nullptr);
        EXPECT_NE (libraries[0]->handle, libraries[1]->handle);

        std::array<std::unique_ptr<HostedUi>, 2> uis { std::make_unique<HostedUi> (*libraries[0]), std::make_unique<HostedUi> (*libraries[1]) };
        ASSERT_TRUE (uis[0]->isOpen() && uis[1]->isOpen());
        ASSERT_TRUE (uis[0]->idleUntilDrawn());
        ASSERT_TRUE (uis[1]->idleUntilDrawn());
        const auto button = Layout (uis[0]->widgetBounds().withZeroOrigin()).of (Param::mono).getCentre();

        // A click reaches its own UI's host only.
        uis[0]->click (button);
        uis[0]->idle (10);
        uis[1]->idle (10);
        EXPECT_EQ (uis[0]->writes, (std::vector<HostedUi::Write> { { mono, 1.0f } }));
        EXPECT_TRUE (uis[1]->writes.empty());

        const auto first = firstGoesFirst ? 0u : 1u, second = 1u - first;
        uis[first].reset();
        libraries[first]->unload();

        // The other runs on.
        uis[second]->click (button);
        uis[second]->idle (10);
        ASSERT_FALSE (uis[second]->writes.empty());
        EXPECT_EQ (uis[second]->writes.back(), (HostedUi::Write { mono, first == 0 ? 1.0f : 0.0f }));

        uis[second].reset();
        libraries[second]->unload();
        EXPECT_EQ (countThreads(), threadsBefore);
    }
}
