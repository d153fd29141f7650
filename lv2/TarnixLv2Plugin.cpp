#include "TarnixLv2Plugin.h"

#include "Lv2Ports.h"
#include "MeterPort.h"
#include "StateText.h"

#include "SavedStateReader.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnix::lv2
{
namespace
{
// More than the reader accepts, with room for padding, is refused unread.
constexpr std::size_t maxStateBytes = 4 * state::maxTreeBytes;

// A side the processor stored as a message can carry it: no size for 0 or a
// value that is no number, anything else within the sides a window can have.
std::int32_t storedSide (float side) noexcept
{
    if (! std::isfinite (side) || side == 0.0f)
        return 0;

    return (std::int32_t) std::clamp (side, 1.0f, (float) EditorSize::largestSide);
}
} // namespace

TarnixLv2Plugin* TarnixLv2Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    if (! (sampleRate >= core::PluginInstance::lowestRate && sampleRate <= core::PluginInstance::highestRate))
        return nullptr;

    try
    {
        return new TarnixLv2Plugin (sampleRate, readHostFeatures (features));
    }
    catch (...)
    {
        return nullptr;
    }
}

TarnixLv2Plugin::TarnixLv2Plugin (double rate, const HostFeatures& hostFeatures)
    : sampleRate (rate), host (hostFeatures)
{
    if (host.map != nullptr)
        messages.emplace (*host.map);
}

void TarnixLv2Plugin::connectPort (std::uint32_t port, void* data) noexcept
{
    auto* values = static_cast<float*> (data);

    if (isParameterPort (port))
        controls.connect (rowOfPort (port), values);
    else if (port == inputLeft || port == inputRight)
        inputs[port - inputLeft] = values;
    else if (port == outputLeft || port == outputRight)
        outputs[port - outputLeft] = values;
    else if (port == meter)
        meterPort = values;
    else if (port == latency)
        latencyPort = values;
    else if (port == atomControl)
        controlPort = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == atomNotify)
        notifyPort = static_cast<LV2_Atom_Sequence*> (data);
}

//==============================================================================
void TarnixLv2Plugin::activate()
{
    // Always stereo: the bundle describes two fixed channels.
    instance.activate (sampleRate, host.maxBlock, 2);
}

void TarnixLv2Plugin::deactivate()
{
    instance.deactivate();
}

bool TarnixLv2Plugin::bindAudio (std::uint32_t frames) noexcept
{
    auto allConnected = true;

    for (std::size_t ch = 0; ch < outputs.size(); ++ch)
    {
        auto* out = outputs[ch];

        if (out == nullptr)
            allConnected = false;
        else if (inputs[ch] == nullptr)
            std::fill (out, out + frames, 0.0f);
        else if (inputs[ch] != out)
            std::memmove (out, inputs[ch], sizeof (float) * frames);
    }

    return allConnected;
}

void TarnixLv2Plugin::run (std::uint32_t frames) noexcept
{
    exchangeMessages();

    // Without the engine the input passes as it is.
    const auto haveAudio = bindAudio (frames);
    const auto active = instance.isActive();

    if (active)
    {
        ControlPorts::Changes changes;
        auto numChanges = controls.read (changes);
        float* channels[] = { outputs[0], outputs[1] };

        // The ports' values at the first run are the ones the host set before
        // activating the plug-in: a session's values start at once, as they
        // do in the VST3, instead of ramping from the defaults.
        if (instance.startFrom (changes.data(), numChanges))
            numChanges = 0;

        // Without both outputs only the changes are taken.
        instance.process (haveAudio ? channels : nullptr, haveAudio ? 2 : 0, frames, changes.data(), numChanges);
    }

    if (meterPort != nullptr)
        *meterPort = active ? std::clamp ((float) instance.meter().getCurrentValue(), 0.0f, meterPortMaximum) : 0.0f;

    if (latencyPort != nullptr)
        *latencyPort = 0.0f;
}

void TarnixLv2Plugin::exchangeMessages() noexcept
{
    if (! messages)
        return;

    const auto canNotify = startNotifySequence();
    auto asked = false;

    if (controlPort != nullptr && controlPort->atom.type == messages->sequenceType())
    {
        // The events one by one, none read past the sequence's end.
        const auto* body = reinterpret_cast<const std::uint8_t*> (&controlPort->body);
        const std::uint64_t end = controlPort->atom.size;

        for (std::uint64_t offset = sizeof (LV2_Atom_Sequence_Body); offset <= end && end - offset >= sizeof (LV2_Atom_Event);)
        {
            const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + offset);
            const auto message = messages->read (&event->body, end - offset - sizeof (event->time));

            if (message.kind == EditorSizeMessages::Message::set)
                editorSize.store (message.size.packed(), std::memory_order_release);
            else if (message.kind == EditorSizeMessages::Message::get)
                asked = true;

            offset += sizeof (LV2_Atom_Event) + (((std::uint64_t) event->body.size + 7u) & ~(std::uint64_t) 7u);
        }
    }

    // A restored size waits for a run that can send it.
    const auto restored = sendRestoredSize.load (std::memory_order_acquire);
    const auto size = EditorSize::unpacked (editorSize.load (std::memory_order_acquire));

    if (canNotify && (asked || restored) && size.isSet() && notifySize (size))
        sendRestoredSize.store (false, std::memory_order_release);
}

bool TarnixLv2Plugin::startNotifySequence() noexcept
{
    notifyCapacity = 0;

    if (notifyPort == nullptr)
        return false;

    // The host gives the room as the size of a chunk. Read as the whole
    // buffer, header included: a host that counts the header too is safe.
    const auto capacity = notifyPort->atom.size;

    if (capacity < sizeof (LV2_Atom_Sequence))
        return false;

    notifyPort->atom.type = messages->sequenceType();
    notifyPort->atom.size = sizeof (LV2_Atom_Sequence_Body);
    notifyPort->body.unit = 0; // frames
    notifyPort->body.pad = 0;
    notifyCapacity = capacity;
    return true;
}

bool TarnixLv2Plugin::notifySize (EditorSize size) noexcept
{
    // An event is its time, then the message, header and all.
    constexpr auto timeBytes = (std::uint32_t) sizeof (LV2_Atom_Event::time);
    const auto used = (std::uint32_t) sizeof (LV2_Atom) + notifyPort->atom.size;

    if (notifyCapacity < used + sizeof (LV2_Atom_Event))
        return false;

    auto* event = lv2_atom_sequence_end (&notifyPort->body, notifyPort->atom.size);
    const auto written = messages->writeSet (&event->body, notifyCapacity - used - timeBytes, size);

    if (written == 0)
        return false;

    event->time.frames = 0;
    notifyPort->atom.size += timeBytes + written;
    return true;
}

//==============================================================================
LV2_State_Status TarnixLv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (! host.canStoreState())
        return LV2_STATE_ERR_NO_FEATURE;

    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    try
    {
        // The UI's size since the last save joins the state, as a VST3
        // editor's own layout stores it.
        const auto size = editorSize.load (std::memory_order_acquire);

        if (const auto sides = EditorSize::unpacked (size); size != sizeInState && sides.isSet())
        {
            instance.processor().storeWindowSize (sides.width, sides.height);
            sizeInState = size;
        }

        // The NUL belongs to an atom:String.
        const auto text = stateText (instance.saveState());
        return store (handle, host.urids.stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1,
                      host.urids.atomString, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status TarnixLv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (! host.canStoreState())
        return LV2_STATE_ERR_NO_FEATURE;

    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto& urids = host.urids;
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const auto* data = retrieve (handle, urids.stateKey, &size, &type, &flags);

    if (data == nullptr)
    {
        // The program presets of the JUCE-built 1.0.0 name its one program,
        // which holds nothing to restore.
        if (retrieve (handle, urids.programKey, &size, &type, &flags) != nullptr)
            return type == urids.atomInt && size == sizeof (std::int32_t) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_BAD_TYPE;

        return LV2_STATE_ERR_NO_PROPERTY;
    }

    try
    {
        std::optional<juce::MemoryBlock> bytes;

        if (type == urids.atomString)
            bytes = bytesOfStateText (static_cast<const char*> (data), size, maxStateBytes);
        else if (type == urids.atomChunk) // the raw bytes, from a host that stores them so
        {
            if (size <= maxStateBytes)
                bytes = juce::MemoryBlock (data, size);
        }
        else
            return LV2_STATE_ERR_BAD_TYPE;

        if (! bytes || ! instance.loadState (bytes->getData(), bytes->getSize()))
            return LV2_STATE_ERR_UNKNOWN;
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }

    controls.keepPresentValues();

    // The restored size is the UI's from now on: the next run tells it.
    const auto& processor = instance.processor();
    const EditorSize restored { storedSide (processor.windowWidth.load()), storedSide (processor.windowHeight.load()) };
    const auto kept = restored.isSet() ? restored : EditorSize {};
    editorSize.store (kept.packed(), std::memory_order_release);
    sizeInState = kept.packed();
    sendRestoredSize.store (kept.isSet(), std::memory_order_release);
    return LV2_STATE_SUCCESS;
}
} // namespace tarnix::lv2
