#pragma once

#include "HostAccess.h"
#include "SpscRing.h"

#include "PluginInstance.h"

#include <clap/events.h>

namespace tarnix::clap
{
// What the user does in the editor, passed on: the value to the audio side,
// and the gesture and value to the host as output events of the next process
// or flush. Parameter changes the plug-in makes itself (host values, loaded
// states) are no user changes and are not sent back.
class EditorChanges : private juce::AudioProcessorListener
{
public:
    EditorChanges (core::PluginInstance& instance, const HostAccess& host);
    ~EditorChanges() override;

    // The thread that processes (or the main thread while inactive): sends
    // the queued events. Lock-free; an event the host refuses is dropped.
    void sendTo (const clap_output_events_t* out) noexcept;

private:
    struct Event
    {
        uint16_t type; // CLAP_EVENT_PARAM_GESTURE_BEGIN, _VALUE or _GESTURE_END
        uint32_t row;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    const KestroParameters::ParameterRow* rowOf (int index) const;
    void queue (uint16_t type, int index, float normalised);

    core::PluginInstance& instance;
    KestrotarnixAudioProcessor& processor;
    const HostAccess& host;
    SpscRing<Event, 1024> events;
};
} // namespace tarnix::clap
