#include "NoiseGenerator.h"

#include "FilterLanes.h"
#include "NoiseLanes.h"

namespace tarnix::dsp
{
void NoiseGenerator::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    const auto size = (size_t) juce::jmax (0, maxBlockSize) * (size_t) maxChannels;

    for (auto* scratch : { &whiteNoise, &envelopeScale, &dustLevel, &modulatorSine })
        scratch->assign (size, 0.0f);

    keptMask.assign (size, 0);

    dustLowpassA.prepare (sampleRate, 1000.0f);
    dustLowpassB.prepare (sampleRate, 60.0f);
    dustHighpass.prepare (sampleRate, 100.0f);
    hissLowpass.prepare (sampleRate, 7000.0f);
    dustEnvelope.increment = 1.0f / (float) (int) (0.02 * sampleRate);

    // A new envelope cycle rises over 3 ms of generated samples.
    restartIncrement = (1.0f - 0.96f) / (float) (int) (0.003 * sampleRate);
}

void NoiseGenerator::reset() noexcept
{
    for (auto* filter : { &dustLowpassA, &dustLowpassB, &hissLowpass })
        filter->reset();

    dustHighpass.reset();
}

void NoiseGenerator::generate (juce::AudioBuffer<float>& noise, int numSamplesToFill, const Settings& settings)
{
    const auto hissGain = juce::Decibels::decibelsToGain ((double) settings.hissVolume + 5.0);
    const auto dustGain = juce::Decibels::decibelsToGain ((double) settings.dustVolume - 6.0);

    // One draw per block, also when Movement is 0, keeps the stream aligned.
    movementOscillator.setFrequency (random.nextFloat() * settings.movement);
    const bool modulated = movementOscillator.getFrequency() > 0.0f;

    const auto numChannels = juce::jmin (noise.getNumChannels(), maxChannels);
    const auto numSamples = juce::jmin (numSamplesToFill, noise.getNumSamples(), (int) (whiteNoise.size() / maxChannels));

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The sequential part first: the random stream, the envelope and the
    // oscillator run through channel 0's samples, then channel 1's. None of
    // them depends on the audio, so the filters can run afterwards.
    auto rng = random;
    auto oscillator = movementOscillator;
    auto envValue = dustEnvelope.value;
    auto envIncrement = dustEnvelope.increment;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = (size_t) (i * maxChannels + ch);
            const auto u = rng.nextFloat();
            whiteNoise[index] = (float) ((2.0 * (double) u - 1.0) * 0.1);

            auto scale = 1.0f;

            if (envValue < 1.0f)
            {
                scale = envValue;
            }
            else
            {
                envIncrement = restartIncrement;
                envValue = 0.0f;
            }

            envValue = envValue + envIncrement;

            while ((double) std::abs (1.0f - envValue) <= 0.001)
                envValue = envValue + envIncrement;

            envelopeScale[index] = scale;

            // A dropped sample is the click: nothing is written for it and
            // the filters after the envelope and the oscillator stand still.
            const bool kept = envValue < 1.0f;
            keptMask[index] = kept ? -1 : 0;

            if (kept)
            {
                // Stepped once with the result unused, then, when it runs,
                // a second time for the modulator.
                oscillator.advance();

                if (modulated)
                    modulatorSine[index] = oscillator.nextSineArgument();
            }
        }
    }

    // The sines in a pass of their own: a call inside the filters' loops would
    // make them keep their state in memory across it.
    if (modulated)
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                modulatorSine[(size_t) (i * maxChannels + ch)] = std::sin (modulatorSine[(size_t) (i * maxChannels + ch)]);

    random = rng;
    movementOscillator = oscillator;
    dustEnvelope.value = envValue;
    dustEnvelope.increment = envIncrement;

#if TARNIX_FILTER_LANES
    if (! portableOnly)
    {
        if (numChannels == 2)
            generateLanes<StereoNoiseLanes> (noise, numSamples, hissGain, dustGain, modulated);
        else
            generateLanes<MonoNoiseLanes> (noise, numSamples, hissGain, dustGain, modulated);

        return;
    }
#endif

    generateEachChannel (noise, numSamples, hissGain, dustGain, modulated);
}

void NoiseGenerator::generateEachChannel (juce::AudioBuffer<float>& noise, int numSamples, double hissGain, double dustGain, bool modulated)
{
    constexpr auto stride = maxChannels;

    for (int ch = 0; ch < juce::jmin (noise.getNumChannels(), stride); ++ch)
    {
        auto* out = noise.getWritePointer (ch);
        const auto* white = whiteNoise.data() + ch;
        const auto* scale = envelopeScale.data() + ch;
        const auto* kept = keptMask.data() + ch;
        const auto* sines = modulatorSine.data() + ch;
        auto* dust = dustLevel.data() + ch;

        // Two short loops keep every filter state in registers.
        auto lowpassA = dustLowpassA.loadChannel (ch);
        auto lowpassB = dustLowpassB.loadChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto a = lowpassA.processSample (white[i * stride]);
            const auto b = lowpassB.processSample (a);
            const auto tenB = 10.0f * b;
            dust[i * stride] = tenB * tenB * 20.0f * scale[i * stride];
        }

        dustLowpassA.storeChannel (ch, lowpassA);
        dustLowpassB.storeChannel (ch, lowpassB);

        auto highpass = dustHighpass.loadChannel (ch);
        auto hiss = hissLowpass.loadChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            if (kept[i * stride] == 0)
                continue;

            const auto hissOut = hiss.processSample (white[i * stride]);
            const auto dustOut = highpass.processSample (dust[i * stride]);
            out[i] = noiseSample (hissOut, dustOut, sines[i * stride], hissGain, dustGain, modulated);
        }

        dustHighpass.storeChannel (ch, highpass);
        hissLowpass.storeChannel (ch, hiss);
    }
}

#if TARNIX_FILTER_LANES
// The pipeline fills, runs and drains: in its first and last steps the lanes
// without a sample stand still.
template <typename Lanes>
void NoiseGenerator::generateLanes (juce::AudioBuffer<float>& noise, int numSamples, double hissGain, double dustGain, bool modulated)
{
    Lanes lanes (dustLowpassA, dustLowpassB, hissLowpass, dustHighpass);
    const NoiseLaneData data { whiteNoise.data(), envelopeScale.data(), keptMask.data(), modulatorSine.data(), { noise.getWritePointer (0), noise.getWritePointer (noise.getNumChannels() > 1 ? 1 : 0) }, hissGain, dustGain, modulated };
    const int n = numSamples;
    int t = 0;

    for (; t < juce::jmin (Lanes::depth, n); ++t)
        lanes.template step<true> (t, n, data);

    for (; t < n; ++t)
        lanes.template step<false> (t, n, data);

    for (; t < n + Lanes::depth; ++t)
        lanes.template step<true> (t, n, data);

    lanes.storeTo (dustLowpassA, dustLowpassB, hissLowpass, dustHighpass);
}
#endif
} // namespace tarnix::dsp
