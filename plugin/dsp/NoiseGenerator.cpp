#include "NoiseGenerator.h"

#include "StereoLanes.h"

namespace tarnix::dsp
{
void NoiseGenerator::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    const auto size = (size_t) juce::jmax (0, maxBlockSize) * (size_t) maxChannels;

    for (auto* scratch : { &whiteNoise, &envelopeScale, &dustLevel, &sineArgument })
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
                    sineArgument[index] = oscillator.nextSineArgument();
            }
        }
    }

    random = rng;
    movementOscillator = oscillator;
    dustEnvelope.value = envValue;
    dustEnvelope.increment = envIncrement;

#if TARNIX_STEREO_LANES
    if (numChannels == 2 && ! portableOnly)
    {
        generateStereoLanes (noise, numSamples, hissGain, dustGain, modulated);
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
        const auto* sineArguments = sineArgument.data() + ch;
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

            const auto h = (double) hiss.processSample (white[i * stride]) * 0.01;
            const auto e = highpass.processSample (dust[i * stride]);

            if (modulated)
            {
                const auto m = (float) h + std::sin (sineArguments[i * stride]);
                out[i] = (float) (hissGain * h * (double) m + dustGain * (double) e);
            }
            else
            {
                out[i] = (float) (hissGain * h + dustGain * (double) e);
            }
        }

        dustHighpass.storeChannel (ch, highpass);
        hissLowpass.storeChannel (ch, hiss);
    }
}

#if TARNIX_STEREO_LANES
// Both channels at once, one per lane: the same operations in the same order
// as generateEachChannel, so the samples are identical.
void NoiseGenerator::generateStereoLanes (juce::AudioBuffer<float>& noise, int numSamples, double hissGain, double dustGain, bool modulated)
{
    using namespace tarnix::dsp;

    // Four lanes per register and one sample of skew, so that every filter's
    // recursion overlaps with the others: in step i the dust low-passes take
    // sample i through the first filter (lanes 0-1) and sample i - 1 through
    // the second (lanes 2-3); then the hiss low-pass (lanes 0-1) and the dust
    // high-pass (lanes 2-3) take sample i - 1 to the output.
    QuadLinkwitzRiley<true, true> dustLowpasses (dustLowpassA, dustLowpassB);
    QuadLinkwitzRiley<true, false> hissAndDust (hissLowpass, dustHighpass);

    auto* left = noise.getWritePointer (0);
    auto* right = noise.getWritePointer (1);
    const auto ten = Float4::broadcast (10.0f);
    const auto twenty = Float4::broadcast (20.0f);
    const auto hundredth = Double2::broadcast (0.01);
    const auto hissGains = Double2::broadcast (hissGain);
    const auto dustGains = Double2::broadcast (dustGain);
    const auto lowLanes = Float4::mask (true, true, false, false);
    const auto highLanes = Float4::mask (false, false, true, true);
    auto firstStage = Float4::zero();

    for (int i = 0; i <= numSamples; ++i)
    {
        const auto white = i < numSamples ? Float4::loadPair (whiteNoise.data() + 2 * i) : Float4::zero();
        const auto input = Float4::lowHalves (white, firstStage);

        // Prologue (i = 0): only the first filter takes a sample, there is
        // none before it for the second. Epilogue (i = numSamples): only the
        // second takes the block's last sample. Masked lanes keep their state.
        if (i == 0)
            firstStage = dustLowpasses.processSampleWhere (input, lowLanes);
        else if (i == numSamples)
            firstStage = dustLowpasses.processSampleWhere (input, highLanes);
        else
            firstStage = dustLowpasses.processSample (input);

        if (i == 0)
            continue;

        const int j = i - 1;
        const auto keptLeft = keptMask[(size_t) (2 * j)];
        const auto keptRight = keptMask[(size_t) (2 * j + 1)];

        if ((keptLeft | keptRight) == 0)
            continue;

        const auto b = firstStage.highHalfTwice();
        const auto tenB = ten * b;
        const auto d = tenB * tenB * twenty * Float4::loadPair (envelopeScale.data() + 2 * j);
        const auto hissAndDustIn = Float4::lowHalves (Float4::loadPair (whiteNoise.data() + 2 * j), d);
        Float4 filtered;

        if ((keptLeft & keptRight) != 0)
        {
            filtered = hissAndDust.processSample (hissAndDustIn);
        }
        else
        {
            // One channel drops this sample: its filters must stand still.
            const auto kept = Float4::loadPairBits (keptMask.data() + 2 * j);
            filtered = hissAndDust.processSampleWhere (hissAndDustIn, Float4::lowHalves (kept, kept));
        }

        const auto e = filtered.highHalfTwice();
        const auto h = Double2::widenLowPair (filtered) * hundredth;
        Double2 hissPart;

        if (modulated)
        {
            // The sines are taken here, where they overlap the filters' recursions.
            const auto sines = Float4::of (std::sin (sineArgument[(size_t) (2 * j)]), std::sin (sineArgument[(size_t) (2 * j + 1)]), 0.0f, 0.0f);
            const auto m = h.narrowToLowPair() + sines;
            hissPart = hissGains * h * Double2::widenLowPair (m);
        }
        else
        {
            hissPart = hissGains * h;
        }

        const auto out = (hissPart + dustGains * Double2::widenLowPair (e)).narrowToLowPair();

        if (keptLeft != 0)
            left[j] = out.lane0();

        if (keptRight != 0)
            right[j] = out.lane1();
    }

    dustLowpasses.storeTo (dustLowpassA, dustLowpassB);
    hissAndDust.storeTo (hissLowpass, dustHighpass);
}
#endif
} // namespace tarnix::dsp
