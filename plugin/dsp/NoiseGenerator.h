#pragma once

#include "DspPrimitives.h"
#include "Settings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarnix::dsp
{
// Synthesises tape hiss and vinyl dust into the noise buffer, once per block.
//
// One white-noise stream feeds both: the hiss is band-limited noise whose
// amplitude a sine of random rate ("Movement") modulates; the dust is the
// square of slowly varying low-passed noise cut into ramps by a sawtooth
// envelope whose restarts click, then high-passed. The random stream, the
// envelope and the oscillator are shared by all channels: channel 0's samples
// are generated first, then channel 1's, continuing the same state.
class NoiseGenerator
{
public:
    // Clears the filters, sizes the scratch space for blocks of up to
    // maxBlockSize samples and sets the envelope's rise for the cycle in
    // progress. The random stream, the envelope value and the oscillator carry on.
    void prepare (double sampleRate, int maxBlockSize);

    // Fills the first numSamples samples of every channel of `noise`: exactly
    // the samples the host sent, so the crackle's rate and the cost do not
    // depend on the block size the host announced. Samples that the envelope
    // drops keep whatever the buffer held. Reads Hiss Volume, Dust Volume and
    // Movement.
    void generate (juce::AudioBuffer<float>& noise, int numSamples, const Settings& settings);

    // Clears the filters as prepare does, without sizing anything (real-time safe).
    void reset() noexcept;

    // Keeps to the plain per-channel path that builds without SSE2 or NEON take, so
    // tests can hold both paths to the same samples.
    void usePortablePath (bool shouldUse) noexcept { portableOnly = shouldUse; }

private:
    void generateEachChannel (juce::AudioBuffer<float>& noise, int numSamples, double hissGain, double dustGain, bool modulated);

    // The four filters as a software pipeline through four-lane registers (NoiseLanes.h).
    template <typename Lanes>
    void generateLanes (juce::AudioBuffer<float>& noise, int numSamples, double hissGain, double dustGain, bool modulated);

    double sampleRate = 44100.0;
    float restartIncrement = 0.0f;
    bool portableOnly = false;

    // Scratch for one block, two values per sample index (both channels):
    // the white noise, the envelope's scale, the dust level, whether the
    // envelope kept the sample (all bits set) and the modulating sine.
    std::vector<float> whiteNoise, envelopeScale, dustLevel, modulatorSine;
    std::vector<int32_t> keptMask;

    LinkwitzRiley<true> dustLowpassA;
    LinkwitzRiley<true> dustLowpassB;
    LinkwitzRiley<false> dustHighpass;
    LinkwitzRiley<true> hissLowpass;
    SineOscillator movementOscillator;
    CompatibleRandom random { 0 };

    struct
    {
        float value = 0.0f;
        float increment = 0.0f;
    } dustEnvelope;
};
} // namespace tarnix::dsp
