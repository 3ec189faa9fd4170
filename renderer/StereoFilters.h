#pragma once

#include "Filters.h"
#include "InstructionSets.h"

#if defined(__SSE2__)
# include <emmintrin.h>
# define CALDERVANE_STEREO_SSE2 1
#endif

/** The tone step's tilt around a one-pole low-pass. */
struct ToneTilt
{
    OnePole lowPass;
    float up, down;

    float process (float x)
    {
        const float lp = lowPass.process (x);
        return (x - lp) * up + lp * down;
    }
};

/** One filter after another, sample by sample. */
template <typename First, typename Second>
struct Chained
{
    First first;
    Second second;

    float process (float x) { return second.process (first.process (x)); }
};

#if CALDERVANE_STEREO_SSE2
// Twins of the filters that run a left and a right channel side by side in one register, left in
// the lowest lane: the same single- and double-precision operations, in the same order, as the
// filters apply to each channel alone. Both channels share the coefficients.

/** A one-pole's coefficients in every lane, for the states of two channels side by side. */
struct StereoOnePoleWeights
{
    explicit StereoOnePoleWeights (const OnePole& filter)
        : coefficient (_mm_set1_ps (filter.coefficient)),
          inputWeight (_mm_set1_ps (1.0f - filter.coefficient))
    {
    }

    static __m128 statesOf (const OnePole& left, const OnePole& right)
    {
        return _mm_set_ps (0.0f, 0.0f, right.state, left.state);
    }

    static void storeStates (__m128 states, OnePole& left, OnePole& right)
    {
        left.state = _mm_cvtss_f32 (states);
        right.state = _mm_cvtss_f32 (_mm_shuffle_ps (states, states, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    __m128 process (__m128& states, __m128 x) const
    {
        states = _mm_add_ps (_mm_mul_ps (inputWeight, x), _mm_mul_ps (coefficient, states));
        return states;
    }

    __m128 coefficient, inputWeight;
};

/** The two states of a biquad, for two channels side by side. */
struct StereoBiquadStates
{
    __m128d z1, z2;
};

/** A biquad's coefficients in both lanes, for the states of two channels side by side. */
struct StereoBiquadWeights
{
    explicit StereoBiquadWeights (const Biquad& filter)
        : b0 (_mm_set1_pd (filter.b0)),
          b1 (_mm_set1_pd (filter.b1)),
          b2 (_mm_set1_pd (filter.b2)),
          a1 (_mm_set1_pd (filter.a1)),
          a2 (_mm_set1_pd (filter.a2))
    {
    }

    static StereoBiquadStates statesOf (const Biquad& left, const Biquad& right)
    {
        return { _mm_set_pd (right.z1, left.z1), _mm_set_pd (right.z2, left.z2) };
    }

    static void storeStates (const StereoBiquadStates& states, Biquad& left, Biquad& right)
    {
        _mm_storel_pd (&left.z1, states.z1);
        _mm_storeh_pd (&right.z1, states.z1);
        _mm_storel_pd (&left.z2, states.z2);
        _mm_storeh_pd (&right.z2, states.z2);
    }

    __m128 process (StereoBiquadStates& states, __m128 x) const
    {
        const __m128d v = _mm_cvtps_pd (x);
        const __m128d y = _mm_add_pd (_mm_mul_pd (v, b0), states.z1);
        states.z1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (v, b1), _mm_mul_pd (y, a1)), states.z2);
        states.z2 = _mm_sub_pd (_mm_mul_pd (v, b2), _mm_mul_pd (y, a2));
        return _mm_cvtpd_ps (y);
    }

    __m128d b0, b1, b2, a1, a2;
};

template <typename Filter>
struct StereoOf;

template <>
struct StereoOf<OnePole>
{
    StereoOnePoleWeights weights;
    __m128 states;

    StereoOf (const OnePole& left, const OnePole& right)
        : weights (left),
          states (StereoOnePoleWeights::statesOf (left, right))
    {
    }

    __m128 process (__m128 x) { return weights.process (states, x); }

    void storeInto (OnePole& left, OnePole& right) const { StereoOnePoleWeights::storeStates (states, left, right); }
};

template <>
struct StereoOf<Biquad>
{
    StereoBiquadWeights weights;
    StereoBiquadStates states;

    StereoOf (const Biquad& left, const Biquad& right)
        : weights (left),
          states (StereoBiquadWeights::statesOf (left, right))
    {
    }

    __m128 process (__m128 x) { return weights.process (states, x); }

    void storeInto (Biquad& left, Biquad& right) const { StereoBiquadWeights::storeStates (states, left, right); }
};

template <>
struct StereoOf<ToneTilt>
{
    StereoOf<OnePole> lowPass;
    __m128 up, down;

    StereoOf (const ToneTilt& left, const ToneTilt& right)
        : lowPass (left.lowPass, right.lowPass),
          up (_mm_set1_ps (left.up)),
          down (_mm_set1_ps (left.down))
    {
    }

    __m128 process (__m128 x)
    {
        const __m128 lp = lowPass.process (x);
        return _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x, lp), up), _mm_mul_ps (lp, down));
    }

    void storeInto (ToneTilt& left, ToneTilt& right) const { lowPass.storeInto (left.lowPass, right.lowPass); }
};

template <typename First, typename Second>
struct StereoOf<Chained<First, Second>>
{
    StereoOf<First> first;
    StereoOf<Second> second;

    StereoOf (const Chained<First, Second>& left, const Chained<First, Second>& right)
        : first (left.first, right.first),
          second (left.second, right.second)
    {
    }

    __m128 process (__m128 x) { return second.process (first.process (x)); }

    void storeInto (Chained<First, Second>& left, Chained<First, Second>& right) const
    {
        first.storeInto (left.first, right.first);
        second.storeInto (left.second, right.second);
    }
};
#endif

/** Runs samples [begin, end) of two channels through a filter each, carrying their states. Two
    copies of one filter share the coefficients, so the SSE2 form takes both channels at once; both
    forms give the same samples. */
template <typename Filter>
void filterPair (InstructionSet set, Filter& leftFilter, Filter& rightFilter, float* left, float* right, int begin,
                 int end)
{
#if CALDERVANE_STEREO_SSE2
    if (set != InstructionSet::portable)
    {
        StereoOf<Filter> both (leftFilter, rightFilter);

        for (int i = begin; i < end; ++i)
        {
            const __m128 y = both.process (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)));
            _mm_store_ss (left + i, y);
            _mm_store_ss (right + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        both.storeInto (leftFilter, rightFilter);
        return;
    }
#else
    static_cast<void> (set);
#endif

    // The states go into locals for the loop, where the samples' stores cannot reach them.
    auto first = leftFilter;
    auto second = rightFilter;

    for (int i = begin; i < end; ++i)
    {
        left[i] = first.process (left[i]);
        right[i] = second.process (right[i]);
    }

    leftFilter = first;
    rightFilter = second;
}
