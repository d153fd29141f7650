/*
 * Filters both channels of a signal at once by keeping each channel's state in its own lane of a
 * Float4. The constructors copy coefficients and states out of the scalar filters, processSample
 * advances the copies, and storeTo writes the states back. Until storeTo runs, the scalar filters
 * still hold the states from before, so a block has to end with it.
 */
#pragma once

#include "DspPrimitives.h"
#include "FourLanes.h"

#if TARNIX_FOUR_LANES
 #define TARNIX_STEREO_LANES 1

namespace tarnix::dsp
{
// Two stereo Linkwitz-Riley filters side by side in the four lanes of a
// register: lanes 0 and 1 are channels 0 and 1 of the first filter, lanes 2
// and 3 those of the second. Each lane computes exactly what its own filter
// would; only the instruction count shrinks.
template <bool firstIsLowpass, bool secondIsLowpass>
struct QuadLinkwitzRiley
{
    // Known at compile time, so two filters of the same kind skip the per-lane select.
    static constexpr bool mixed = firstIsLowpass != secondIsLowpass;

    Float4 g, gPlusR2, h, lowpassLanes;
    Float4 s1, s2, s3, s4;

    QuadLinkwitzRiley (const LinkwitzRiley<firstIsLowpass>& first, const LinkwitzRiley<secondIsLowpass>& second)
    {
        const auto a0 = first.loadChannel (0), a1 = first.loadChannel (1);
        const auto b0 = second.loadChannel (0), b1 = second.loadChannel (1);
        g = Float4::of (a0.g, a1.g, b0.g, b1.g);
        gPlusR2 = Float4::of (a0.gPlusR2, a1.gPlusR2, b0.gPlusR2, b1.gPlusR2);
        h = Float4::of (a0.h, a1.h, b0.h, b1.h);
        // With <true, false>, lanes 0 and 1 are set and lanes 2 and 3 clear, so select takes yL
        // for the first filter and yH for the second.
        lowpassLanes = Float4::mask (firstIsLowpass, firstIsLowpass, secondIsLowpass, secondIsLowpass);
        s1 = Float4::of (a0.s1, a1.s1, b0.s1, b1.s1);
        s2 = Float4::of (a0.s2, a1.s2, b0.s2, b1.s2);
        s3 = Float4::of (a0.s3, a1.s3, b0.s3, b1.s3);
        s4 = Float4::of (a0.s4, a1.s4, b0.s4, b1.s4);
    }

    void storeTo (LinkwitzRiley<firstIsLowpass>& first, LinkwitzRiley<secondIsLowpass>& second) const
    {
        float a[4], b[4], c[4], d[4];
        s1.store (a);
        s2.store (b);
        s3.store (c);
        s4.store (d);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Loading the channel first keeps its coefficients, as only the four states are
            // replaced.
            auto x = first.loadChannel (ch);
            x.s1 = a[ch], x.s2 = b[ch], x.s3 = c[ch], x.s4 = d[ch];
            first.storeChannel (ch, x);

            auto y = second.loadChannel (ch);
            y.s1 = a[ch + 2], y.s2 = b[ch + 2], y.s3 = c[ch + 2], y.s4 = d[ch + 2];
            second.storeChannel (ch, y);
        }
    }

    Float4 processSample (Float4 input) noexcept
    {
        // Solved from the states of the previous sample, so it must come before s1 and s2 are
        // updated.
        const auto yH = (input - gPlusR2 * s1 - s2) * h;
        const auto yB = g * yH + s1;
        // Adds g * yH a second time: from s1 = 0 with g * yH = 0.25, yB is 0.25 and s1 becomes
        // 0.5.
        s1 = g * yH + yB;
        const auto yL = g * yB + s2;
        s2 = g * yB + yL;

        // The second stage, with states s3 and s4, is fed the same kind of output that the filter
        // finally returns.
        const auto into2 = mixed ? Float4::select (lowpassLanes, yL, yH) : (firstIsLowpass ? yL : yH);
        const auto yH2 = (into2 - gPlusR2 * s3 - s4) * h;
        const auto yB2 = g * yH2 + s3;
        s3 = g * yH2 + yB2;
        const auto yL2 = g * yB2 + s4;
        s4 = g * yB2 + yL2;

        return mixed ? Float4::select (lowpassLanes, yL2, yH2) : (firstIsLowpass ? yL2 : yH2);
    }

    // Lanes whose mask is clear keep their state, as if not called.
    Float4 processSampleWhere (Float4 input, Float4 mask) noexcept
    {
        // The output is computed for every lane, so a caller must ignore it where the mask is
        // clear.
        const auto old1 = s1, old2 = s2, old3 = s3, old4 = s4;
        const auto output = processSample (input);
        s1 = Float4::select (mask, s1, old1);
        s2 = Float4::select (mask, s2, old2);
        s3 = Float4::select (mask, s3, old3);
        s4 = Float4::select (mask, s4, old4);
        return output;
    }
};

// Two channels of the state-variable band-pass, one per lane.
struct StereoTptBandpass
{
    Float4 g, gPlusR2, h;
    Float4 s1, s2;

    explicit StereoTptBandpass (const TptBandpass& filter)
    {
        const auto left = filter.loadChannel (0);
        const auto right = filter.loadChannel (1);
        // Channel 0's coefficients serve both lanes; only the states are loaded per channel.
        g = Float4::broadcast (left.g);
        gPlusR2 = Float4::broadcast (left.gPlusR2);
        h = Float4::broadcast (left.h);
        s1 = Float4::of (left.s1, right.s1, 0.0f, 0.0f);
        s2 = Float4::of (left.s2, right.s2, 0.0f, 0.0f);
    }

    void storeTo (TptBandpass& filter) const
    {
        // Lanes 2 and 3 are stored too but never copied to the filter.
        float a[4], b[4];
        s1.store (a);
        s2.store (b);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto channel = filter.loadChannel (ch);
            channel.s1 = a[ch];
            channel.s2 = b[ch];
            filter.storeChannel (ch, channel);
        }
    }

    Float4 processSample (Float4 input) noexcept
    {
        const auto yHP = h * (input - s1 * gPlusR2 - s2);
        const auto yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        const auto yLP = yBP * g + s2;
        s2 = yBP * g + yLP;
        return yBP;
    }
};
} // namespace tarnix::dsp
#endif
