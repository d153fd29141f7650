#pragma once

#include "DspPrimitives.h"

#include <cstdint>

namespace tarnix::dsp
{
// What the noise is made from, sample by sample: one random stream, the dust
// envelope and the modulating oscillator, shared by all channels (channel 0's
// samples are drawn first, then channel 1's). None of it depends on the audio,
// so the filters can run on the drawn values afterwards or, a few samples
// behind, beside the drawing.
struct NoiseDraw
{
    // The block's scratch arrays, both channels interleaved.
    struct Scratch
    {
        float* white;
        float* envelopeScale;
        int32_t* kept;            // all bits set where the envelope keeps the sample
        float* modulatorArgument; // written for kept samples when modulated
    };

    CompatibleRandom random;
    SineOscillator oscillator;
    float envelopeValue, envelopeIncrement, restartIncrement;
    bool modulated;

    void drawInto (const Scratch& scratch, size_t index) noexcept
    {
        const auto u = random.nextFloat();
        scratch.white[index] = (float) ((2.0 * (double) u - 1.0) * 0.1);

        auto scale = 1.0f;

        if (envelopeValue < 1.0f)
        {
            scale = envelopeValue;
        }
        else
        {
            envelopeIncrement = restartIncrement;
            envelopeValue = 0.0f;
        }

        envelopeValue = envelopeValue + envelopeIncrement;

        while ((double) std::abs (1.0f - envelopeValue) <= 0.001)
            envelopeValue = envelopeValue + envelopeIncrement;

        scratch.envelopeScale[index] = scale;

        // A dropped sample is the click: nothing is written for it and the
        // filters after the envelope and the oscillator stand still.
        const bool kept = envelopeValue < 1.0f;
        scratch.kept[index] = kept ? -1 : 0;

        if (kept)
        {
            // Stepped once with the result unused, then, when it runs, a
            // second time for the modulator.
            oscillator.advance();

            if (modulated)
                scratch.modulatorArgument[index] = oscillator.nextSineArgument();
        }
    }
};
} // namespace tarnix::dsp
