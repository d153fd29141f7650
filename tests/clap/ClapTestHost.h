#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <thread>
#include <vector>

// A minimal CLAP host: it loads the built Tarnix.clap as a DAW would and
// plays the host's side of the headers' contract, so that the tests can break
// any part of it on purpose.
namespace tarnix::test::clap
{
// The window API the editor embeds with on this platform.
#ifdef _WIN32
inline constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif

// The module, opened and initialised once for the whole test program.
struct ClapModule
{
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

    static ClapModule& get();
};

struct ParamEvent
{
    uint32_t time;
    clap_id id;
    double value;
};

// The input events of one call, in the order given (the tests send unsorted
// lists too). Raw events of any shape may be added.
class EventList
{
public:
    EventList() = default;
    EventList (std::initializer_list<ParamEvent> events);

    void add (const ParamEvent& event);
    void addRaw (const void* event, size_t size);
    const clap_input_events_t* list() const noexcept { return &events; }

private:
    std::vector<std::vector<uint64_t>> storage; // each event aligned for any member
    clap_input_events_t events {};
};

// One plug-in instance and the host around it. The test thread is the main
// thread; around the [audio-thread] calls the host marks it as the audio
// thread instead, as the headers allow, so the plug-in's thread checks see a
// host that keeps the contract.
class HostedPlugin
{
public:
    // withTimers: the host offers timer-support (the editor needs it).
    explicit HostedPlugin (bool withTimers = true);
    ~HostedPlugin();

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;

    bool activate (double sampleRate, uint32_t maxFrames = 512);
    void deactivate();

    // Processes the buffer in place (or from a separate input copy) with the
    // given events; the plug-in must be active.
    clap_process_status process (juce::AudioBuffer<float>& buffer, const EventList& events = {}, bool inPlace = true);
    // Sends a process call built by the test (for broken calls).
    clap_process_status processRaw (const clap_process_t* process);
    void flush (const EventList& events);

    double value (clap_id id);
    juce::MemoryBlock save();
    bool load (const void* data, size_t size, size_t chunk = 1 << 16);

    // What the plug-in asked of the host.
    int restartRequests = 0;
    int callbackRequests = 0;
    int rescans = 0;
    int flushRequests = 0;
    std::vector<std::pair<clap_id, uint32_t>> timers; // id, period
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    struct OutputEvent
    {
        uint16_t type;
        clap_id id;
        double value; // PARAM_VALUE only
    };
    // What the plug-in sent in process and flush calls.
    std::vector<OutputEvent> outputEvents;

    // Calls every registered timer once, on the main thread.
    void fireTimers();

    // Runs a plug-in call as the audio thread does.
    template <typename Call>
    auto asAudioThread (Call&& call)
    {
        struct Scope
        {
            bool& flag;
            ~Scope() { flag = false; }
        } scope { inAudioCall = true };
        return call();
    }

    bool inAudioCall = false;
    bool active = false;

private:
    clap_host_t host {};
    clap_host_thread_check_t threadCheck {};
    clap_host_params_t hostParams {};
    clap_host_timer_support_t hostTimers {};
    clap_host_gui_t hostGui {};
    bool offerTimers = true;
    bool creating = false;
    clap_output_events_t outEvents {};
    clap_id nextTimer = 1;
    std::thread::id mainThread = std::this_thread::get_id();
    static const void* hostExtension (const clap_host_t* host, const char* id);
};

// Renders `signal` in place in blocks of `blockSize`, with the events of each
// block given by `eventsFor (blockStart, blockLength)`.
template <typename EventsFor>
void renderInBlocks (HostedPlugin& plugin, juce::AudioBuffer<float>& signal, int blockSize, EventsFor&& eventsFor)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        plugin.process (block, eventsFor (start, length));
    }
}

inline void renderInBlocks (HostedPlugin& plugin, juce::AudioBuffer<float>& signal, int blockSize)
{
    renderInBlocks (plugin, signal, blockSize, [] (int, int) { return EventList {}; });
}
} // namespace tarnix::test::clap
