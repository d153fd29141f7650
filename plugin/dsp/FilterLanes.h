#pragma once

#include "DspPrimitives.h"
#include "FourLanes.h"

#if TARNIX_FOUR_LANES
 #define TARNIX_FILTER_LANES 1

namespace tarnix::dsp
{
// Four Linkwitz-Riley filters, or channels of them, one per lane, each lane
// with its own coefficients and state: a low-pass lane computes what its
// filter's low-pass would, a high-pass lane the high-pass. Each lane's
// arithmetic is its scalar twin's, in the same order, so it gives the same
// bits; only the instruction count shrinks. With allLowpass no lane needs the
// blend of the two formulas.
template <bool allLowpass>
struct FourLinkwitzRiley
{
    struct Lane
    {
        float g, gPlusR2, h, s1, s2, s3, s4;
        bool lowpass;
    };

    template <bool isLowpass>
    static Lane laneOf (const LinkwitzRiley<isLowpass>& filter, int channel) noexcept
    {
        static_assert (isLowpass || ! allLowpass);
        const auto c = filter.loadChannel (channel);
        return { c.g, c.gPlusR2, c.h, c.s1, c.s2, c.s3, c.s4, isLowpass };
    }

    Float4 g, gPlusR2, h, lowpassLanes;
    Float4 s1, s2, s3, s4;

    FourLinkwitzRiley (const Lane& a, const Lane& b, const Lane& c, const Lane& d) noexcept
        : g (Float4::of (a.g, b.g, c.g, d.g)),
          gPlusR2 (Float4::of (a.gPlusR2, b.gPlusR2, c.gPlusR2, d.gPlusR2)),
          h (Float4::of (a.h, b.h, c.h, d.h)),
          lowpassLanes (Float4::mask (a.lowpass, b.lowpass, c.lowpass, d.lowpass)),
          s1 (Float4::of (a.s1, b.s1, c.s1, d.s1)),
          s2 (Float4::of (a.s2, b.s2, c.s2, d.s2)),
          s3 (Float4::of (a.s3, b.s3, c.s3, d.s3)),
          s4 (Float4::of (a.s4, b.s4, c.s4, d.s4))
    {
    }

    // Writes lane k's state back into the channel of the filter it came from.
    template <bool isLowpass>
    void storeLane (int lane, LinkwitzRiley<isLowpass>& filter, int channel) const noexcept
    {
        float a[4], b[4], c[4], d[4];
        s1.store (a);
        s2.store (b);
        s3.store (c);
        s4.store (d);

        auto x = filter.loadChannel (channel);
        x.s1 = a[lane], x.s2 = b[lane], x.s3 = c[lane], x.s4 = d[lane];
        filter.storeChannel (channel, x);
    }

    Float4 processSample (Float4 input) noexcept
    {
        const auto first = linkwitzRileySection (input, g, gPlusR2, h, s1, s2);
        const auto into2 = allLowpass ? first.lowpass : Float4::select (lowpassLanes, first.lowpass, first.highpass);
        const auto second = linkwitzRileySection (into2, g, gPlusR2, h, s3, s4);
        return allLowpass ? second.lowpass : Float4::select (lowpassLanes, second.lowpass, second.highpass);
    }

    // Lanes whose mask is clear keep their state, as if not called.
    Float4 processSampleWhere (Float4 input, Float4 mask) noexcept
    {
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
        g = Float4::broadcast (left.g);
        gPlusR2 = Float4::broadcast (left.gPlusR2);
        h = Float4::broadcast (left.h);
        s1 = Float4::of (left.s1, right.s1, 0.0f, 0.0f);
        s2 = Float4::of (left.s2, right.s2, 0.0f, 0.0f);
    }

    void storeTo (TptBandpass& filter) const
    {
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

    Float4 processSample (Float4 input) noexcept { return tptBandpassSample (input, g, gPlusR2, h, s1, s2); }
};
} // namespace tarnix::dsp
#endif
