/*
 * Turns the processor's parameter and gesture callbacks into queued events and later writes them
 * out as CLAP output events. The callbacks all go through queue, which posts values to the audio
 * side, pushes to the ring and asks the host for a flush; sendTo then drains the ring. The ring
 * allows one writer and one reader, so queue must not push from two threads at once.
 */
#include "EditorChanges.h"

namespace tarnix::clap
{
EditorChanges::EditorChanges (core::PluginInstance& i, const HostAccess& h)
    : instance (i), processor (i.processor()), host (h)
{
    processor.addListener (this);
}

EditorChanges::~EditorChanges() { processor.removeListener (this); }

const KestroParameters::ParameterRow* EditorChanges::rowOf (int index) const
{
    const auto& parameters = processor.getParameters();

    // JUCE's array gives nullptr for an index out of range and the cast passes it on, so a bad
    // index ends as no row.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]))
        return KestroParameters::findRow (ranged->getParameterID().toRawUTF8());

    return nullptr;
}

void EditorChanges::queue (uint16_t type, int index, float normalised)
{
    if (instance.makingOwnChange())
        return;

    const auto* row = rowOf (index);

    if (row == nullptr)
        return;

    const auto* parameter = processor.getParameters()[index];
    // rowOf has already proved the type with its dynamic_cast, so a static_cast is enough.
    const auto plain = static_cast<const juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (normalised);

    // Gestures post nothing; the value they carry is a filler that sendTo does not read.
    if (type == CLAP_EVENT_PARAM_VALUE)
        instance.postToAudio ((std::size_t) row->param, plain);

    // sendTo uses this number as an index into parameterTable, so the param values must match the
    // table's order.
    events.push ({ type, (uint32_t) row->param, plain });
    host.requestFlush();
}

void EditorChanges::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    queue (CLAP_EVENT_PARAM_VALUE, index, newValue);
}

void EditorChanges::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    queue (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0f);
}

void EditorChanges::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queue (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0f);
}

void EditorChanges::sendTo (const clap_output_events_t* out) noexcept
{
    Event event;

    while (events.pop (event))
    {
        // Popping goes on without a usable list, so those events are discarded, not sent late.
        if (out == nullptr || out->try_push == nullptr)
            continue;

        const auto id = KestroParameters::parameterTable[event.row].clapId;

        if (event.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t e {};
            e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            e.param_id = id;
            // In CLAP, -1 is the wildcard: the value is for no single note, port, channel or key.
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = event.value;
            out->try_push (out, &e.header);
        }
        else
        {
            clap_event_param_gesture_t e {};
            e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, event.type, 0 };
            e.param_id = id;
            out->try_push (out, &e.header);
        }
    }
}
} // namespace tarnix::clap
