#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tarnix::dsp
{
// The output peak that the editor's meter shows: a linearly smoothed value with
// an instant rise and a 0.5 s linear fall.
//
// Two threads move it: the audio thread measures every block and the editor's
// timer steps the fall once per tick. The audio thread owns the smoothed value
// and publishes a copy through a sequence lock after every change (it never
// waits). The editor asks for a step by bumping a counter and computes what the
// value is after all steps asked so far; the audio thread applies those steps
// before its next measurement. Every interleaving therefore gives the readings
// that the same calls made one after the other would give.
class MeterLevel
{
public:
    using Value = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    explicit MeterLevel (double initialValue) : value (initialValue) { publish(); }

    // Audio side ----------------------------------------------------------------
    void reset (double sampleRate, double rampSeconds) noexcept
    {
        catchUpWithEditor();
        value.reset (sampleRate, rampSeconds);
        publish();
    }

    // One block's measurement: advance the fall by the block length, then rise
    // at once to a higher peak or start a new fall towards a lower one.
    void measureBlock (int numSamples, double peak) noexcept
    {
        catchUpWithEditor();
        value.skip (numSamples);

        if (value.getCurrentValue() > peak)
            value.setTargetValue (peak);
        else
            value.setCurrentAndTargetValue (peak);

        publish();
    }

    // Editor side ---------------------------------------------------------------
    // Steps the fall by one and returns the new value, like SmoothedValue::getNextValue.
    double getNextValue() noexcept
    {
        const auto requested = ticksRequested.fetch_add (1, std::memory_order_acq_rel) + 1;
        return valueAfterTicks (requested);
    }

    // The value as it stands, without stepping.
    double getCurrentValue() const noexcept
    {
        return valueAfterTicks (ticksRequested.load (std::memory_order_acquire));
    }

    double getTargetValue() const noexcept { return readSnapshot().value.getTargetValue(); }

private:
    struct Snapshot
    {
        Value value;
        uint64_t ticksApplied = 0;
    };

    static_assert (std::is_trivially_copyable_v<Snapshot>);
    static constexpr size_t numWords = (sizeof (Snapshot) + sizeof (uint64_t) - 1) / sizeof (uint64_t);

    void catchUpWithEditor() noexcept
    {
        const auto requested = ticksRequested.load (std::memory_order_acquire);

        while (ticksApplied < requested && value.isSmoothing())
        {
            value.getNextValue();
            ++ticksApplied;
        }

        ticksApplied = requested;
    }

    double valueAfterTicks (uint64_t requested) const noexcept
    {
        auto snapshot = readSnapshot();
        auto result = snapshot.value.getCurrentValue();

        for (auto tick = snapshot.ticksApplied; tick < requested; ++tick)
        {
            result = snapshot.value.getNextValue();

            if (! snapshot.value.isSmoothing())
                break;
        }

        return result;
    }

    void publish() noexcept
    {
        Snapshot snapshot { value, ticksApplied };
        std::array<uint64_t, numWords> words {};
        std::memcpy (words.data(), &snapshot, sizeof (Snapshot));

        const auto seq = sequence.load (std::memory_order_relaxed);
        sequence.store (seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (size_t i = 0; i < numWords; ++i)
            published[i].store (words[i], std::memory_order_relaxed);

        sequence.store (seq + 2, std::memory_order_release);
    }

    Snapshot readSnapshot() const noexcept
    {
        std::array<uint64_t, numWords> words {};

        for (;;)
        {
            const auto before = sequence.load (std::memory_order_acquire);

            if ((before & 1u) == 0)
            {
                for (size_t i = 0; i < numWords; ++i)
                    words[i] = published[i].load (std::memory_order_relaxed);

                std::atomic_thread_fence (std::memory_order_acquire);

                if (sequence.load (std::memory_order_relaxed) == before)
                    break;
            }
        }

        Snapshot snapshot;
        std::memcpy (static_cast<void*> (&snapshot), words.data(), sizeof (Snapshot));
        return snapshot;
    }

    // Owned by the audio thread.
    Value value;
    uint64_t ticksApplied = 0;

    // Shared.
    std::atomic<uint64_t> ticksRequested { 0 };
    std::atomic<uint64_t> sequence { 0 };
    std::array<std::atomic<uint64_t>, numWords> published {};
};
} // namespace tarnix::dsp
