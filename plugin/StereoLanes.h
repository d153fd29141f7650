/*
 * Runs several filter channels per instruction on builds with SSE2. A constructor copies
 * coefficients and state out of the scalar filters, processSample advances that copy by one sample
 * in every lane, and storeTo writes the state back. Until storeTo runs the scalar filters still
 * hold their old state, so they must not be advanced in between. loadPair and storePair move a
 * stereo pair between memory and the two low lanes.
 */
#pragma once

#include "DspPrimitives.h"

#if defined(__SSE2__) || defined(_M_X64)
 #define TARNIX_STEREO_LANES 1
 #include <emmintrin.h>

namespace tarnix::dsp
{
// Two stereo Linkwitz-Riley filters side by side in the four lanes of a
// register: lanes 0 and 1 are channels 0 and 1 of the first filter, lanes 2
// and 3 those of the second. Each lane computes exactly what its own filter
// would; only the instruction count shrinks.
template <bool firstIsLowpass, bool secondIsLowpass>
struct QuadLinkwitzRiley
{
    static constexpr bool mixed = firstIsLowpass != secondIsLowpass;

    __m128 g, gPlusR2, h, lowpassLanes;
    __m128 s1, s2, s3, s4;

    QuadLinkwitzRiley (const LinkwitzRiley<firstIsLowpass>& first, const LinkwitzRiley<secondIsLowpass>& second)
    {
        const auto a0 = first.loadChannel (0), a1 = first.loadChannel (1);
        const auto b0 = second.loadChannel (0), b1 = second.loadChannel (1);
        g = _mm_setr_ps (a0.g, a1.g, b0.g, b1.g);
        gPlusR2 = _mm_setr_ps (a0.gPlusR2, a1.gPlusR2, b0.gPlusR2, b1.gPlusR2);
        h = _mm_setr_ps (a0.h, a1.h, b0.h, b1.h);
        const int firstBits = firstIsLowpass ? -1 : 0, secondBits = secondIsLowpass ? -1 : 0;
        // An int of -1 has all 32 bits set, so a low-pass first and a high-pass second give ones,
        // ones, zeros, zeros. select then takes yL in lanes 0 and 1 and yH in lanes 2 and 3.
        lowpassLanes = _mm_castsi128_ps (_mm_setr_epi32 (firstBits, firstBits, secondBits, secondBits));
        s1 = _mm_setr_ps (a0.s1, a1.s1, b0.s1, b1.s1);
        s2 = _mm_setr_ps (a0.s2, a1.s2, b0.s2, b1.s2);
        s3 = _mm_setr_ps (a0.s3, a1.s3, b0.s3, b1.s3);
        s4 = _mm_setr_ps (a0.s4, a1.s4, b0.s4, b1.s4);
    }

    void storeTo (LinkwitzRiley<firstIsLowpass>& first, LinkwitzRiley<secondIsLowpass>& second) const
    {
        alignas (16) float a[4], b[4], c[4], d[4];
        _mm_store_ps (a, s1);
        _mm_store_ps (b, s2);
        _mm_store_ps (c, s3);
        _mm_store_ps (d, s4);

        // Each channel is loaded before it is stored, so that just its four state values are
        // replaced.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto x = first.loadChannel (ch);
            x.s1 = a[ch], x.s2 = b[ch], x.s3 = c[ch], x.s4 = d[ch];
            first.storeChannel (ch, x);

            auto y = second.loadChannel (ch);
            y.s1 = a[ch + 2], y.s2 = b[ch + 2], y.s3 = c[ch + 2], y.s4 = d[ch + 2];
            second.storeChannel (ch, y);
        }
    }

    // A bitwise choice without a branch: each mask lane has to be all ones or all zeros, or bits
    // of both values would mix.
    static __m128 select (__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
    }

    __m128 processSample (__m128 input) noexcept
    {
        // Two state-variable sections run in series, yL or yH of the first feeding the second.
        // From zero state, input 1 with g and h both 0.5 gives yH 0.5 and yB 0.25, leaving s1 at
        // 0.5; then yL is 0.125 and s2 becomes 0.25.
        const auto yH = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (gPlusR2, s1)), s2), h);
        const auto yB = _mm_add_ps (_mm_mul_ps (g, yH), s1);
        s1 = _mm_add_ps (_mm_mul_ps (g, yH), yB);
        const auto yL = _mm_add_ps (_mm_mul_ps (g, yB), s2);
        s2 = _mm_add_ps (_mm_mul_ps (g, yB), yL);

        const auto into2 = mixed ? select (lowpassLanes, yL, yH) : (firstIsLowpass ? yL : yH);
        const auto yH2 = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (into2, _mm_mul_ps (gPlusR2, s3)), s4), h);
        const auto yB2 = _mm_add_ps (_mm_mul_ps (g, yH2), s3);
        s3 = _mm_add_ps (_mm_mul_ps (g, yH2), yB2);
        const auto yL2 = _mm_add_ps (_mm_mul_ps (g, yB2), s4);
        s4 = _mm_add_ps (_mm_mul_ps (g, yB2), yL2);

        return mixed ? select (lowpassLanes, yL2, yH2) : (firstIsLowpass ? yL2 : yH2);
    }

    // Lanes whose mask is clear keep their state, as if not called.
    __m128 processSampleWhere (__m128 input, __m128 mask) noexcept
    {
        // All lanes are computed, then the old state is put back where the mask is clear. The
        // output is not masked: clear lanes still return a filtered value, not zero or the input.
        const auto old1 = s1, old2 = s2, old3 = s3, old4 = s4;
        const auto output = processSample (input);
        s1 = select (mask, s1, old1);
        s2 = select (mask, s2, old2);
        s3 = select (mask, s3, old3);
        s4 = select (mask, s4, old4);
        return output;
    }
};

// Two channels of the state-variable band-pass, one per lane.
struct StereoTptBandpass
{
    __m128 g, gPlusR2, h;
    __m128 s1, s2;

    explicit StereoTptBandpass (const TptBandpass& filter)
    {
        const auto left = filter.loadChannel (0);
        const auto right = filter.loadChannel (1);
        // Both lanes take channel 0's coefficients, so the two channels must be tuned alike. The
        // upper lanes start at zero and stay there while their input is zero, as it is from
        // loadPair.
        g = _mm_set1_ps (left.g);
        gPlusR2 = _mm_set1_ps (left.gPlusR2);
        h = _mm_set1_ps (left.h);
        s1 = _mm_setr_ps (left.s1, right.s1, 0.0f, 0.0f);
        s2 = _mm_setr_ps (left.s2, right.s2, 0.0f, 0.0f);
    }

    void storeTo (TptBandpass& filter) const
    {
        alignas (16) float a[4], b[4];
        _mm_store_ps (a, s1);
        _mm_store_ps (b, s2);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto channel = filter.loadChannel (ch);
            channel.s1 = a[ch];
            channel.s2 = b[ch];
            filter.storeChannel (ch, channel);
        }
    }

    __m128 processSample (__m128 input) noexcept
    {
        const auto yHP = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (s1, gPlusR2)), s2));
        const auto yBP = _mm_add_ps (_mm_mul_ps (yHP, g), s1);
        s1 = _mm_add_ps (_mm_mul_ps (yHP, g), yBP);
        // yLP serves only to advance s2; the result is yBP.
        const auto yLP = _mm_add_ps (_mm_mul_ps (yBP, g), s2);
        s2 = _mm_add_ps (_mm_mul_ps (yBP, g), yLP);
        return yBP;
    }
};

// Two floats from consecutive memory into the low lanes, the rest zero.
inline __m128 loadPair (const float* p) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))); }
// Writes p[0] and p[1] and drops the upper lanes; p needs no 16-byte alignment.
inline void storePair (float* p, __m128 v) noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }
} // namespace tarnix::dsp
#endif
