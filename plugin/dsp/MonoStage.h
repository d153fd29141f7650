#pragma once

namespace tarnix::dsp
{
// Mono: both channels carry the average of the two, so a source panned to
// one side is kept. Halving each side first cannot overflow, and where the
// channels are equal the samples pass unchanged, bit for bit.
struct MonoStage
{
    static void process (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            left[i] = right[i] = left[i] * 0.5f + right[i] * 0.5f;
    }
};
} // namespace tarnix::dsp
