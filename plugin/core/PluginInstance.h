#pragma once

#include "ValueHandoff.h"

#include "PluginProcessor.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnix::core
{
// A change of one parameter at a sample offset into the block: a plain value
// inside the row's range (the adapter clamps, refuses NaN and converts switches
// by its format's rule).
struct ParameterChange
{
    std::size_t row; // in KestroParameters::parameterTable
    float value;
    std::uint32_t time;
};

// One Tarnix instance for a plug-in format that JUCE does not wrap (CLAP, LV2):
// the processor as the model of the parameters, their texts, the saved state
// and the editor, and the audio side that runs its chain piece by piece
// between timed parameter changes.
//
// Threads: the processor's parameters belong to the main thread. While active,
// the audio settings belong to the audio thread (process, applyOnAudioSide,
// reset). Values cross between the two through lock-free handoffs, never a
// lock: changes the audio side made wait in one for takeAudioChanges on the
// main thread; changes the main thread made (the editor, a loaded state) wait
// in the other for the next process call.
class PluginInstance
{
public:
    // Called on the audio thread when changes wait for the main thread; must
    // not block (a CLAP host's request_callback, say).
    using ChangesWaiting = void (*) (void* context) noexcept;

    // Main thread: starts JUCE for as long as the instance lives.
    PluginInstance (ChangesWaiting changesWaiting = nullptr, void* context = nullptr);
    ~PluginInstance();

    KestrotarnixAudioProcessor& processor() noexcept { return *model; }
    juce::RangedAudioParameter& parameter (std::size_t row) const noexcept { return *parameters[row]; }

    // The rates audio hardware runs at. Far below them the noise's envelopes
    // would last no sample at all (and its prepare would divide by zero).
    static constexpr double lowestRate = 8000.0, highestRate = 768000.0;

    // Main thread ---------------------------------------------------------------
    // Prepares the engine for blocks of up to maxFrames samples of numChannels
    // (1 or 2) channels, starting from the parameters' values.
    bool activate (double sampleRate, int maxFrames, int numChannels);
    void deactivate();
    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }

    // The audio side's changes become the parameters' values.
    void takeAudioChanges();

    // Every parameter's value as the parameters store it.
    Settings settings();

    // Sets a parameter as the plug-in's own change (a host's value, not the
    // user's): a value it already has changes nothing.
    void setParameter (std::size_t row, float plainValue);

    // A parameter the main thread changed (the editor did): the audio side
    // takes it at its next block.
    void postToAudio (std::size_t row, float plainValue) noexcept { toAudio.post (row, plainValue); }

    // The saved state, as the VST3 saves it.
    juce::MemoryBlock saveState();

    // Read once through the bounded reader; a refused state changes nothing.
    bool loadState (const void* data, std::size_t numBytes);

    // While one exists, parameter changes are the plug-in's own, not the user's.
    struct OwnChange
    {
        explicit OwnChange (PluginInstance& i) : instance (i) { ++instance.ownChanges; }
        ~OwnChange() { --instance.ownChanges; }
        PluginInstance& instance;
    };

    bool makingOwnChange() const noexcept { return ownChanges > 0; }

    // Audio thread (or the main thread while inactive) -------------------------
    // Processes numChannels channels in place. Each piece between two changes
    // runs with the settings in force there: a change earlier than the one
    // before it takes effect where that one did, one past the block at its end.
    void process (float* const* channels, int numChannels, std::uint32_t frames, const ParameterChange* changes,
                  std::size_t numChanges) noexcept
    {
        process (channels, numChannels, frames, numChanges,
                 [changes] (std::size_t i) -> std::optional<ParameterChange> { return changes[i]; });
    }

    // The same with the changes read one by one from a host's list:
    // changeAt (i) gives the i-th event's change, or nothing for an event
    // that is no usable change.
    template <typename ChangeAt>
    void process (float* const* channels, int numChannels, std::uint32_t frames, std::size_t numEvents,
                  ChangeAt&& changeAt) noexcept
    {
        takeMainThreadChanges();
        started = true;
        Pieces pieces { *this, channels, numChannels };

        for (std::size_t i = 0; i < numEvents; ++i)
        {
            if (const auto change = changeAt (i))
            {
                pieces.runUntil (std::min (change->time, frames));
                applyOnAudioSide (change->row, change->value);
            }
        }

        pieces.runUntil (frames);
    }

    // Before the first block since activate: values the host set before
    // processing started (LV2's control ports, read at the first run). Where
    // they differ from the parameters', they take effect at once, as a
    // restored instance's values do, rather than ramping from the old ones;
    // where they do not, the instance stays fresh and fades in. False, with
    // nothing changed, once a block has run.
    bool startFrom (const ParameterChange* changes, std::size_t numChanges) noexcept;

    // A change without a place in a block (a CLAP flush): heard from the next sample on.
    void applyOnAudioSide (std::size_t row, float plainValue) noexcept;

    // Clears the filters, keeping the settings.
    void reset() noexcept;

    const Settings& audioSettings() const noexcept { return audio; }
    int preparedChannels() const noexcept { return channelsPrepared; }

    // The output peak the meter shows (see MeterLevel for its threads).
    dsp::MeterLevel& meter() noexcept { return model->meterLevel; }

    // The value the parameter stores for this plain value: the engine hears
    // what the VST3 would.
    float onParameterGrid (std::size_t row, float value) const noexcept;

private:
    // Runs the chain over a block piece by piece, each with the settings in force.
    struct Pieces
    {
        PluginInstance& instance;
        float* const* channels;
        int numChannels;
        std::uint32_t done = 0;

        void runUntil (std::uint32_t end) noexcept;
    };

    void takeMainThreadChanges() noexcept;

    ChangesWaiting changesWaiting;
    void* context;

    ValueHandoff toMain, toAudio;
    std::atomic<bool> callbackRequested { false };

    // Declared before the processor, which needs JUCE while it exists.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<KestrotarnixAudioProcessor> model;
    std::array<juce::RangedAudioParameter*, KestroParameters::parameterCount> parameters {};

    Settings audio;
    std::atomic<bool> active { false };
    int channelsPrepared = 0;
    bool started = false; // a block has run since activate (audio thread)
    int ownChanges = 0;
};
} // namespace tarnix::core
