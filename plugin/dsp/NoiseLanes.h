#pragma once

// The noise generator's four filters (dust low-passes at 1 kHz and 60 Hz, the
// hiss low-pass, the dust high-pass) as a software pipeline through the lanes
// of four-lane registers, for one channel and for two.
//
// Every filter is a recursion, so one sample cannot pass through it faster
// than its chain of dependent operations allows. The filters of a channel
// feed each other in series, though, and a filter's sample n needs only the
// previous filter's sample n: so lane by lane, each filter runs `skew` samples
// behind the one feeding it, and takes an input that was finished `skew` steps
// before. No lane waits for another within a step, and a step costs one
// filter's recursion whatever the number of filters side by side. Each lane
// does exactly the scalar code's operations, in the same order.
//
// The envelope's dropped samples stand the hiss and high-pass lanes still for
// that sample, as in the scalar code; the first and last steps of a block
// (atEdge) stand still the lanes that have no sample yet or any more.

#include "FilterLanes.h"

namespace tarnix::dsp
{
// The noise of one kept sample from the hiss low-pass's and the dust
// high-pass's outputs: shared by every path, so that all compute the same.
inline float noiseSample (float hissOut, float dustOut, float modulatorSine, double hissGain, double dustGain, bool modulated) noexcept
{
    const auto h = (double) hissOut * 0.01;

    if (modulated)
    {
        const auto m = (float) h + modulatorSine;
        return (float) (hissGain * h * (double) m + dustGain * (double) dustOut);
    }

    return (float) (hissGain * h + dustGain * (double) dustOut);
}
} // namespace tarnix::dsp

#if TARNIX_FILTER_LANES
namespace tarnix::dsp
{
// The scratch arrays of a block (both channels interleaved) and what the
// noise is made with.
struct NoiseLaneData
{
    const float* white;
    const float* envelopeScale;
    const int32_t* kept;
    const float* modulatorSine;
    float* out[2];
    double hissGain, dustGain;
    bool modulated;

    static constexpr int stride = maxChannels;
};

// One channel in one register: { dust low-pass A, dust low-pass B, hiss,
// dust high-pass }. In step t, A takes sample t, B sample t - skew, the hiss
// and the high-pass sample t - 2 skew, which leaves the pipeline.
struct MonoNoiseLanes
{
    // Three steps cover the longest path from a lane's input to the next
    // lane's (a whole filter, the dust level and the moves between lanes).
    static constexpr int skew = 3;
    static constexpr int depth = 2 * skew;

    MonoNoiseLanes (const LinkwitzRiley<true>& lowpassA, const LinkwitzRiley<true>& lowpassB,
                    const LinkwitzRiley<true>& hiss, const LinkwitzRiley<false>& highpass) noexcept
        : filters (Filters::laneOf (lowpassA, 0), Filters::laneOf (lowpassB, 0), Filters::laneOf (hiss, 0), Filters::laneOf (highpass, 0))
    {
    }

    void storeTo (LinkwitzRiley<true>& lowpassA, LinkwitzRiley<true>& lowpassB, LinkwitzRiley<true>& hiss, LinkwitzRiley<false>& highpass) const noexcept
    {
        filters.storeLane (0, lowpassA, 0);
        filters.storeLane (1, lowpassB, 0);
        filters.storeLane (2, hiss, 0);
        filters.storeLane (3, highpass, 0);
    }

    template <bool atEdge>
    void step (int t, int n, const NoiseLaneData& d) noexcept
    {
        constexpr auto stride = NoiseLaneData::stride;
        const auto inBlock = [n] (int i) { return ! atEdge || (i >= 0 && i < n); };
        const int b = t - skew, last = t - depth;

        // Lanes 0 and 1 of the output `skew` steps ago: A's sample b, B's sample `last`.
        const auto before = outputs[skew - 1];
        const bool kept = inBlock (last) && d.kept[last * stride] != 0;

        auto dust = 0.0f;

        if (inBlock (last))
        {
            const auto tenB = 10.0f * before.lane1();
            dust = tenB * tenB * 20.0f * d.envelopeScale[last * stride];
        }

        const auto in = Float4::of (inBlock (t) ? d.white[t * stride] : 0.0f, before.lane0(), inBlock (last) ? d.white[last * stride] : 0.0f, dust);
        const auto out = ! atEdge && kept ? filters.processSample (in)
                                          : filters.processSampleWhere (in, Float4::mask (inBlock (t), inBlock (b), kept, kept));

        for (int k = skew - 1; k > 0; --k)
            outputs[k] = outputs[k - 1];

        outputs[0] = out;

        if (kept)
            d.out[0][last] = noiseSample (out.lane2(), out.lane3(), d.modulatorSine[last * stride], d.hissGain, d.dustGain, d.modulated);
    }

private:
    using Filters = FourLinkwitzRiley<false>;
    Filters filters;
    Float4 outputs[skew] = {}; // of the last steps, newest first
};

// Two channels in two registers: { A left, A right, B left, B right } and
// { hiss left, hiss right, high-pass left, high-pass right }. In step t, A
// takes sample t, B sample t - skew, the hiss and the high-pass sample
// t - 2 skew, which leaves the pipeline.
struct StereoNoiseLanes
{
    static constexpr int skew = 3;
    static constexpr int depth = 2 * skew;

    StereoNoiseLanes (const LinkwitzRiley<true>& lowpassA, const LinkwitzRiley<true>& lowpassB,
                      const LinkwitzRiley<true>& hiss, const LinkwitzRiley<false>& highpass) noexcept
        : dustLowpasses (Lowpasses::laneOf (lowpassA, 0), Lowpasses::laneOf (lowpassA, 1), Lowpasses::laneOf (lowpassB, 0), Lowpasses::laneOf (lowpassB, 1)),
          hissAndHighpass (Mixed::laneOf (hiss, 0), Mixed::laneOf (hiss, 1), Mixed::laneOf (highpass, 0), Mixed::laneOf (highpass, 1))
    {
    }

    void storeTo (LinkwitzRiley<true>& lowpassA, LinkwitzRiley<true>& lowpassB, LinkwitzRiley<true>& hiss, LinkwitzRiley<false>& highpass) const noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            dustLowpasses.storeLane (ch, lowpassA, ch);
            dustLowpasses.storeLane (ch + 2, lowpassB, ch);
            hissAndHighpass.storeLane (ch, hiss, ch);
            hissAndHighpass.storeLane (ch + 2, highpass, ch);
        }
    }

    template <bool atEdge>
    void step (int t, int n, const NoiseLaneData& d) noexcept
    {
        const auto inBlock = [n] (int i) { return ! atEdge || (i >= 0 && i < n); };
        const int b = t - skew, last = t - depth;

        // The output `skew` steps ago: A's sample b in lanes 0-1, B's sample `last` in 2-3.
        const auto before = outputs[skew - 1];
        const auto in = Float4::lowHalves (inBlock (t) ? Float4::loadPair (d.white + 2 * t) : Float4::zero(), before);

        const auto out = atEdge ? dustLowpasses.processSampleWhere (in, Float4::mask (inBlock (t), inBlock (t), inBlock (b), inBlock (b)))
                                : dustLowpasses.processSample (in);

        for (int k = skew - 1; k > 0; --k)
            outputs[k] = outputs[k - 1];

        outputs[0] = out;

        if (! inBlock (last))
            return;

        const auto keptLeft = d.kept[2 * last];
        const auto keptRight = d.kept[2 * last + 1];

        if ((keptLeft | keptRight) == 0)
            return;

        const auto tenB = Float4::broadcast (10.0f) * before.highHalfTwice();
        const auto dust = tenB * tenB * Float4::broadcast (20.0f) * Float4::loadPair (d.envelopeScale + 2 * last);
        const auto hissAndDustIn = Float4::lowHalves (Float4::loadPair (d.white + 2 * last), dust);
        Float4 filtered;

        if ((keptLeft & keptRight) != 0)
        {
            filtered = hissAndHighpass.processSample (hissAndDustIn);
        }
        else
        {
            // One channel drops this sample: its filters must stand still.
            const auto keptBits = Float4::loadPairBits (d.kept + 2 * last);
            filtered = hissAndHighpass.processSampleWhere (hissAndDustIn, Float4::lowHalves (keptBits, keptBits));
        }

        const auto e = filtered.highHalfTwice();
        const auto h = Double2::widenLowPair (filtered) * Double2::broadcast (0.01);
        Double2 hissPart;

        if (d.modulated)
        {
            const auto m = h.narrowToLowPair() + Float4::loadPair (d.modulatorSine + 2 * last);
            hissPart = Double2::broadcast (d.hissGain) * h * Double2::widenLowPair (m);
        }
        else
        {
            hissPart = Double2::broadcast (d.hissGain) * h;
        }

        const auto noise = (hissPart + Double2::broadcast (d.dustGain) * Double2::widenLowPair (e)).narrowToLowPair();

        if (keptLeft != 0)
            d.out[0][last] = noise.lane0();

        if (keptRight != 0)
            d.out[1][last] = noise.lane1();
    }

private:
    using Lowpasses = FourLinkwitzRiley<true>;
    using Mixed = FourLinkwitzRiley<false>;
    Lowpasses dustLowpasses;
    Mixed hissAndHighpass;
    Float4 outputs[skew] = {}; // of the dust low-passes in the last steps, newest first
};
} // namespace tarnix::dsp
#endif
