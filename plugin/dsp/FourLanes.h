#pragma once

// Four float lanes in one register, with an SSE2 and a NEON back end. Only
// what the lanes of the filters need, and only operations that round exactly as the
// scalar code does: lane-wise IEEE add, subtract and multiply, exact
// float-to-double widening and round-to-nearest narrowing, bit selects and
// moves. Nothing here fuses a multiply and an add (the build passes
// -ffp-contract=off, which NEON's plain vector operators need too), so every
// lane computes the very bits of its scalar twin on every target.

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #define TARNIX_FOUR_LANES 1
 #include <emmintrin.h>
#elif defined(__aarch64__) || defined(_M_ARM64)
 #define TARNIX_FOUR_LANES 1
 #include <arm_neon.h>
#endif

#if TARNIX_FOUR_LANES
namespace tarnix::dsp
{
 #if defined(__SSE2__) || defined(_M_X64)
struct Float4
{
    __m128 v;

    static Float4 zero() noexcept { return { _mm_setzero_ps() }; }
    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }

    // All bits set in a lane that is true, none in one that is false.
    static Float4 mask (bool a, bool b, bool c, bool d) noexcept
    {
        return { _mm_castsi128_ps (_mm_setr_epi32 (-(int) a, -(int) b, -(int) c, -(int) d)) };
    }

    // Two consecutive values into lanes 0 and 1, zero in 2 and 3.
    static Float4 loadPair (const float* p) noexcept { return { _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))) }; }
    static Float4 loadPairBits (const int32_t* p) noexcept { return loadPair (reinterpret_cast<const float*> (p)); }
    void storePair (float* p) const noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
    float lane2() const noexcept { return _mm_cvtss_f32 (_mm_movehl_ps (v, v)); }
    float lane3() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3))); }

    // { a0, a1, b0, b1 } and { a2, a3, a2, a3 }.
    static Float4 lowHalves (Float4 a, Float4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    Float4 highHalfTwice() const noexcept { return { _mm_movehl_ps (v, v) }; }

    static Float4 select (Float4 mask, Float4 ifSet, Float4 ifClear) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.v, ifSet.v), _mm_andnot_ps (mask.v, ifClear.v)) };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
};

// Lanes 0 and 1 of a Float4 in double precision.
struct Double2
{
    __m128d v;

    static Double2 broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Double2 widenLowPair (Float4 x) noexcept { return { _mm_cvtps_pd (x.v) }; }
    Float4 narrowToLowPair() const noexcept { return { _mm_cvtpd_ps (v) }; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
};
 #else
struct Float4
{
    float32x4_t v;

    static Float4 zero() noexcept { return { vdupq_n_f32 (0.0f) }; }
    static Float4 broadcast (float x) noexcept { return { vdupq_n_f32 (x) }; }

    static Float4 of (float a, float b, float c, float d) noexcept
    {
        const float values[4] = { a, b, c, d };
        return { vld1q_f32 (values) };
    }

    static Float4 mask (bool a, bool b, bool c, bool d) noexcept
    {
        const uint32_t bits[4] = { a ? ~0u : 0u, b ? ~0u : 0u, c ? ~0u : 0u, d ? ~0u : 0u };
        return { vreinterpretq_f32_u32 (vld1q_u32 (bits)) };
    }

    static Float4 loadPair (const float* p) noexcept { return { vcombine_f32 (vld1_f32 (p), vdup_n_f32 (0.0f)) }; }
    static Float4 loadPairBits (const int32_t* p) noexcept
    {
        return { vcombine_f32 (vreinterpret_f32_s32 (vld1_s32 (p)), vdup_n_f32 (0.0f)) };
    }
    void storePair (float* p) const noexcept { vst1_f32 (p, vget_low_f32 (v)); }
    void store (float* p) const noexcept { vst1q_f32 (p, v); }

    float lane0() const noexcept { return vgetq_lane_f32 (v, 0); }
    float lane1() const noexcept { return vgetq_lane_f32 (v, 1); }
    float lane2() const noexcept { return vgetq_lane_f32 (v, 2); }
    float lane3() const noexcept { return vgetq_lane_f32 (v, 3); }

    static Float4 lowHalves (Float4 a, Float4 b) noexcept { return { vcombine_f32 (vget_low_f32 (a.v), vget_low_f32 (b.v)) }; }
    Float4 highHalfTwice() const noexcept { return { vcombine_f32 (vget_high_f32 (v), vget_high_f32 (v)) }; }

    static Float4 select (Float4 mask, Float4 ifSet, Float4 ifClear) noexcept
    {
        return { vbslq_f32 (vreinterpretq_u32_f32 (mask.v), ifSet.v, ifClear.v) };
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
};

struct Double2
{
    float64x2_t v;

    static Double2 broadcast (double x) noexcept { return { vdupq_n_f64 (x) }; }
    static Double2 widenLowPair (Float4 x) noexcept { return { vcvt_f64_f32 (vget_low_f32 (x.v)) }; }
    Float4 narrowToLowPair() const noexcept { return { vcombine_f32 (vcvt_f32_f64 (v), vdup_n_f32 (0.0f)) }; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { vaddq_f64 (a.v, b.v) }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { vmulq_f64 (a.v, b.v) }; }
};
 #endif
} // namespace tarnix::dsp
#endif
