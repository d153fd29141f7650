#include "EditorUi.h"

#include "Lv2Ports.h"
#include "PortValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace juce
{
// JUCE's own: runs the messages and X11 events that are ready, without waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tarnix::lv2
{
namespace
{
// Enough for a frame's events; the rest waits for the next idle call.
constexpr int maxMessagesPerIdle = 256;

// Sizes past this are no window's; they would overflow the constrainer's arithmetic.
constexpr int largestSize = EditorSize::largestSide;

// Room for either message, 64-bit aligned as atoms are.
using MessageBuffer = std::array<std::uint64_t, 16>;
} // namespace

EditorUi::EditorUi (const Host& h) : host (h)
{
    if (host.map != nullptr && host.map->map != nullptr)
        messages.emplace (*host.map);

    for (const auto& row : KestroParameters::parameterTable)
        parameterIndices[(std::size_t) row.param] = instance.parameter ((std::size_t) row.param).getParameterIndex();
}

std::unique_ptr<EditorUi> EditorUi::create (const Host& host, void* parent)
{
    if (parent == nullptr)
        return nullptr;

    std::unique_ptr<EditorUi> ui (new EditorUi (host));

    // The host's UI thread runs JUCE's messages from now on, whichever thread started JUCE.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // The plug-in sends the meter's value with its fall applied: shown as it comes.
    ui->instance.meter().reset (1.0, 0.0);
    ui->instance.processor().addListener (ui.get());

    if (! ui->embedIn (parent))
        return nullptr;

    ui->tellHostTheSize();
    ui->askForTheSize();
    return ui;
}

EditorUi::~EditorUi()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        editor.reset(); // tells the processor itself
    }

    instance.processor().removeListener (this);
    // The instance goes last, stopping JUCE when it was its last user.
}

bool EditorUi::embedIn (void* parent)
{
    editor.reset (instance.processor().createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    editor->addComponentListener (this);
    editor->setVisible (true);
    editor->addToDesktop (0, parent);
    return editor->getPeer() != nullptr && editor->getWindowHandle() != nullptr;
}

LV2UI_Widget EditorUi::widget() const noexcept
{
    return editor->getWindowHandle();
}

//==============================================================================
void EditorUi::portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer)
{
    if (port == atomNotify)
    {
        if (messages && format == messages->eventTransfer())
            takeMessage (bufferSize, buffer);

        return;
    }

    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    float value;
    std::memcpy (&value, buffer, sizeof (value));

    if (! std::isfinite (value))
        return;

    if (isParameterPort (port))
    {
        const auto row = rowOfPort (port);

        if (const auto usable = usableValue (KestroParameters::parameterTable[row], value))
            instance.setParameter (row, *usable);
    }
    else if (port == meter)
    {
        instance.meter().measureBlock (0, std::max (0.0f, value));
    }
}

int EditorUi::idle()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    for (int i = 0; i < maxMessagesPerIdle && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }

    return 0;
}

//==============================================================================
int EditorUi::resize (int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1;

    // The host's window follows the size the editor could take.
    if (takeSize (width, height) != juce::Rectangle<int> (width, height))
        tellHostTheSize();

    return 0;
}

juce::Rectangle<int> EditorUi::takeSize (int width, int height)
{
    // The editor's own limits and aspect ratio, as a drag of its corner gets them.
    auto bounds = juce::Rectangle<int> (std::min (width, largestSize), std::min (height, largestSize));
    editor->getConstrainer()->checkBounds (bounds, editor->getBounds().withZeroOrigin(), {}, false, false, true, true);

    const juce::ScopedValueSetter<bool> setting (settingSize, true);
    editor->setSize (bounds.getWidth(), bounds.getHeight());
    return bounds;
}

void EditorUi::tellHostTheSize()
{
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, editor->getWidth(), editor->getHeight());
}

void EditorUi::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized)
        return;

    sendSizeIfNew();

    // The editor resized itself (its corner): the host's window follows.
    if (! settingSize)
        tellHostTheSize();
}

//==============================================================================
void EditorUi::askForTheSize()
{
    MessageBuffer buffer;

    if (messages)
        if (const auto size = messages->writeGet (buffer.data(), sizeof (buffer)))
            writeMessage (buffer.data(), size);
}

void EditorUi::takeMessage (std::uint32_t size, const void* buffer)
{
    // Copied, so that it is read aligned however the host holds it; anything
    // larger is no message of ours.
    std::array<std::uint64_t, 64> aligned;

    if (buffer == nullptr || size > sizeof (aligned))
        return;

    std::memcpy (aligned.data(), buffer, size);
    const auto message = messages->read (reinterpret_cast<const LV2_Atom*> (aligned.data()), size);

    if (message.kind != EditorSizeMessages::Message::set)
        return;

    // The plug-in's size is not sent back; one the editor's limits changed is,
    // as a VST3 editor stores the size it opened at.
    lastSize = message.size;
    takeSize (message.size.width, message.size.height);
    tellHostTheSize();
}

void EditorUi::sendSizeIfNew()
{
    const EditorSize size { editor->getWidth(), editor->getHeight() };
    MessageBuffer buffer;

    if (! messages || size == lastSize || ! size.isSet())
        return;

    if (const auto written = messages->writeSet (buffer.data(), sizeof (buffer), size))
    {
        writeMessage (buffer.data(), written);
        lastSize = size;
    }
}

void EditorUi::writeMessage (const void* atom, std::uint32_t size)
{
    if (host.write != nullptr)
        host.write (host.controller, atomControl, size, messages->eventTransfer(), atom);
}

//==============================================================================
int EditorUi::rowOf (int parameterIndex) const noexcept
{
    const auto found = std::find (parameterIndices.begin(), parameterIndices.end(), parameterIndex);
    return found == parameterIndices.end() ? -1 : (int) (found - parameterIndices.begin());
}

void EditorUi::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The host's own values came from the plug-in: never echoed back.
    if (instance.makingOwnChange() || host.write == nullptr)
        return;

    const auto row = rowOf (index);

    if (row < 0)
        return;

    const float plain = instance.parameter ((std::size_t) row).convertFrom0to1 (newValue);
    host.write (host.controller, parameterPort ((std::size_t) row), sizeof (plain), 0, &plain);
}

void EditorUi::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) { touch (index, true); }

void EditorUi::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) { touch (index, false); }

void EditorUi::touch (int index, bool grabbed)
{
    if (instance.makingOwnChange() || host.touch == nullptr || host.touch->touch == nullptr)
        return;

    if (const auto row = rowOf (index); row >= 0)
        host.touch->touch (host.touch->handle, parameterPort ((std::size_t) row), grabbed);
}
} // namespace tarnix::lv2
