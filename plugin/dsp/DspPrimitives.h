#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

// Small inline DSP building blocks. Each computes exactly the values of the
// corresponding JUCE class, operation by operation and in the same precision,
// so the product stays sample-identical to the straightforward JUCE chain; they
// only drop what costs more than the arithmetic (out-of-line calls, vector
// bounds checks, per-sample branches on the filter type, std::function).
namespace tarnix::dsp
{
// Up to two channels: the plug-in accepts only mono and stereo layouts.
constexpr int maxChannels = 2;

// A cutoff at or above Nyquist makes these filters unstable (at 8 kHz the
// 7 kHz hiss low-pass would turn to NaN within a few samples), so cutoffs stop
// at 0.45 of the rate; from about 15.6 kHz up every cutoff here is below that.
inline float limitCutoff (float cutoff, double sampleRate) noexcept
{
    return std::min (cutoff, (float) (0.45 * sampleRate));
}

// True when every value is finite: x - x is 0 for finite x and NaN otherwise.
template <typename Container>
bool allFinite (const Container& values) noexcept
{
    for (const auto& row : values)
        for (const auto v : row)
            if (! (v - v == 0.0f))
                return false;
    return true;
}

// The generator of juce::Random, inline.
class CompatibleRandom
{
public:
    explicit CompatibleRandom (int64_t seedValue) noexcept : seed (seedValue) {}

    int nextInt() noexcept
    {
        seed = (int64_t) ((((uint64_t) seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
        return (int) (seed >> 16);
    }

    float nextFloat() noexcept
    {
        const auto result = static_cast<float> (static_cast<uint32_t> (nextInt()))
                            / (static_cast<float> (std::numeric_limits<uint32_t>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

private:
    int64_t seed;
};

// One second-order TPT section of a Linkwitz-Riley filter, for a float or
// for four lanes of them (FourLanes.h): one text of the operations, so that
// every lane computes exactly what the scalar code does. Gives the low-pass
// and the high-pass output.
template <typename T>
struct SectionOutputs
{
    T lowpass, highpass;
};

template <typename T>
inline SectionOutputs<T> linkwitzRileySection (T input, T g, T gPlusR2, T h, T& s1, T& s2) noexcept
{
    const auto yH = (input - gPlusR2 * s1 - s2) * h;
    const auto yB = g * yH + s1;
    s1 = g * yH + yB;
    const auto yL = g * yB + s2;
    s2 = g * yB + yL;
    return { yL, yH };
}

// The state-variable TPT band-pass's step, for a float or four lanes, as above.
template <typename T>
inline T tptBandpassSample (T input, T g, T gPlusR2, T h, T& s1, T& s2) noexcept
{
    const auto yHP = h * (input - s1 * gPlusR2 - s2);
    const auto yBP = yHP * g + s1;
    s1 = yHP * g + yBP;
    const auto yLP = yBP * g + s2;
    s2 = yBP * g + yLP;
    return yBP;
}

// Fourth-order Linkwitz-Riley low- or high-pass (two cascaded TPT sections).
// Per-sample work runs on a Channel copied into locals, so the compiler keeps
// coefficients and state in registers instead of reloading them around every
// store to an output buffer.
template <bool isLowpass>
class LinkwitzRiley
{
public:
    struct Channel
    {
        float g, gPlusR2, h;
        float s1, s2, s3, s4;

        float processSample (float input) noexcept
        {
            const auto first = linkwitzRileySection (input, g, gPlusR2, h, s1, s2);
            const auto second = linkwitzRileySection (isLowpass ? first.lowpass : first.highpass, g, gPlusR2, h, s3, s4);
            return isLowpass ? second.lowpass : second.highpass;
        }
    };

    void prepare (double sampleRate, float cutoff) noexcept
    {
        g = (float) std::tan (juce::MathConstants<double>::pi * limitCutoff (cutoff, sampleRate) / sampleRate);
        R2 = (float) std::sqrt (2.0);
        h = (float) (1.0 / (1.0 + R2 * g + g * g));
        state = {};
    }

    void reset() noexcept { state = {}; }

    Channel loadChannel (int channel) const noexcept
    {
        const auto& s = state[(size_t) channel];
        return { g, R2 + g, h, s[0], s[1], s[2], s[3] };
    }

    void storeChannel (int channel, const Channel& c) noexcept { state[(size_t) channel] = { c.s1, c.s2, c.s3, c.s4 }; }

    float processSample (int channel, float input) noexcept
    {
        auto c = loadChannel (channel);
        const auto output = c.processSample (input);
        storeChannel (channel, c);
        return output;
    }

private:
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
    std::array<std::array<float, 4>, maxChannels> state {};
};

// State-variable TPT band-pass with settable resonance.
class TptBandpass
{
public:
    struct Channel
    {
        float g, gPlusR2, h;
        float s1, s2;

        float processSample (float input) noexcept { return tptBandpassSample (input, g, gPlusR2, h, s1, s2); }
    };

    void prepare (double newSampleRate, float newCutoff) noexcept
    {
        sampleRate = newSampleRate;
        cutoff = limitCutoff (newCutoff, newSampleRate);
        state = {};
        update();
    }

    void reset() noexcept { state = {}; }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    Channel loadChannel (int channel) const noexcept
    {
        const auto& s = state[(size_t) channel];
        return { g, g + R2, h, s[0], s[1] };
    }

    void storeChannel (int channel, const Channel& c) noexcept { state[(size_t) channel] = { c.s1, c.s2 }; }

    float processSample (int channel, float input) noexcept
    {
        auto c = loadChannel (channel);
        const auto output = c.processSample (input);
        storeChannel (channel, c);
        return output;
    }

    // A state that overflowed would keep the filter at NaN for good; starting
    // again from silence lets the next block play.
    void clearStateIfNotFinite() noexcept
    {
        if (! allFinite (state))
            state = {};
    }

private:
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
    std::array<std::array<float, 2>, maxChannels> state {};
};

// Sine oscillator with a fixed internal rate, no frequency ramp, and a phase that
// wraps below 2 pi. advance() moves the phase without evaluating the sine, which
// is all a call whose result is discarded needs.
class SineOscillator
{
public:
    void setFrequency (float newFrequency) noexcept
    {
        frequency = newFrequency;
        increment = juce::MathConstants<float>::twoPi * frequency / internalRate;
    }

    float getFrequency() const noexcept { return frequency; }

    void advance() noexcept { phaseAdvance(); }

    // The argument of the sine that processSample adds to its input; the sine
    // itself can be taken later, where it costs less.
    float nextSineArgument() noexcept { return phaseAdvance() - juce::MathConstants<float>::pi; }

    float processSample (float input) noexcept
    {
        return input + std::sin (phaseAdvance() - juce::MathConstants<float>::pi);
    }

private:
    float phaseAdvance() noexcept
    {
        const auto last = phase;
        auto next = last + increment;

        while (next >= juce::MathConstants<float>::twoPi)
            next -= juce::MathConstants<float>::twoPi;

        phase = next;
        return last;
    }

    static constexpr float internalRate = 48000.0f;
    float frequency = 440.0f;
    float increment = juce::MathConstants<float>::twoPi * 440.0f / internalRate;
    float phase = 0.0f;
};
} // namespace tarnix::dsp
