#include "DelayPasses.h"

#include "StereoFilters.h"

namespace
{
    template <int numPasses, bool pingPong>
    void runPortable (const PassTarget& target, PassFilters* passes, const int* firstIndices, int numSteps,
                      int outputStart)
    {
        auto* copyLeft = target.copyLeft;
        auto* copyRight = target.copyRight;
        auto* left = target.left;
        auto* right = target.right;
        const float repeatGain = target.repeatGain;

        // The states stay in locals for the loop and go back afterwards.
        PassFilters local[(size_t) numPasses];

        for (int n = 0; n < numPasses; ++n)
            local[n] = passes[n];

        for (int s = 0; s < numSteps; ++s)
        {
            for (int n = 0; n < numPasses; ++n)
            {
                auto& pass = local[n];
                const int i = firstIndices[n] + s;
                const float l = pass.highPasses[0].process (pass.lowPasses[0].process (copyLeft[i])) * repeatGain;
                const float r = pass.highPasses[1].process (pass.lowPasses[1].process (copyRight[i])) * repeatGain;
                copyLeft[i] = l;
                copyRight[i] = r;

                if constexpr (pingPong)
                {
                    const float mid = (l + r) * 0.5f;
                    left[outputStart + s] += mid * pass.leftGain;
                    right[outputStart + s] += mid * pass.rightGain;
                }
                else
                {
                    left[outputStart + s] += l;
                    right[outputStart + s] += r;
                }
            }
        }

        for (int n = 0; n < numPasses; ++n)
            passes[n] = local[n];
    }

#if CALDERVANE_STEREO_SSE2
    // The two channels of a repeat side by side in one register, left in the lowest lane: the same
    // single- and double-precision operations, in the same order, as runPortable applies to each
    // channel alone.
    template <int numPasses, bool pingPong>
    void runSse2 (const PassTarget& target, PassFilters* passes, const int* firstIndices, int numSteps, int outputStart)
    {
        auto* copyLeft = target.copyLeft;
        auto* copyRight = target.copyRight;
        auto* left = target.left;
        auto* right = target.right;

        // Every repeat shares the coefficients; only the states differ.
        const StereoOnePoleWeights lowPass (passes[0].lowPasses[0]);
        const StereoBiquadWeights highPass (passes[0].highPasses[0]);
        const __m128 gain = _mm_set1_ps (target.repeatGain);
        const __m128 half = _mm_set1_ps (0.5f);

        __m128 lowStates[(size_t) numPasses];
        StereoBiquadStates highStates[(size_t) numPasses];
        __m128 sideGains[(size_t) numPasses];

        for (int n = 0; n < numPasses; ++n)
        {
            const auto& pass = passes[n];
            lowStates[n] = StereoOnePoleWeights::statesOf (pass.lowPasses[0], pass.lowPasses[1]);
            highStates[n] = StereoBiquadWeights::statesOf (pass.highPasses[0], pass.highPasses[1]);
            sideGains[n] = _mm_set_ps (0.0f, 0.0f, pass.rightGain, pass.leftGain);
        }

        const auto secondLane = [] (__m128 x) { return _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)); };

        for (int s = 0; s < numSteps; ++s)
        {
            const int o = outputStart + s;
            __m128 sum = _mm_unpacklo_ps (_mm_load_ss (left + o), _mm_load_ss (right + o));

            for (int n = 0; n < numPasses; ++n)
            {
                const int i = firstIndices[n] + s;
                const __m128 x = _mm_unpacklo_ps (_mm_load_ss (copyLeft + i), _mm_load_ss (copyRight + i));

                const __m128 lowPassed = lowPass.process (lowStates[n], x);
                const __m128 filtered = _mm_mul_ps (highPass.process (highStates[n], lowPassed), gain);

                _mm_store_ss (copyLeft + i, filtered);
                _mm_store_ss (copyRight + i, secondLane (filtered));

                if constexpr (pingPong)
                {
                    const __m128 mid = _mm_mul_ss (_mm_add_ss (filtered, secondLane (filtered)), half);
                    const __m128 mids = _mm_shuffle_ps (mid, mid, _MM_SHUFFLE (0, 0, 0, 0));
                    sum = _mm_add_ps (sum, _mm_mul_ps (mids, sideGains[n]));
                }
                else
                {
                    sum = _mm_add_ps (sum, filtered);
                }
            }

            _mm_store_ss (left + o, sum);
            _mm_store_ss (right + o, secondLane (sum));
        }

        for (int n = 0; n < numPasses; ++n)
        {
            auto& pass = passes[n];
            StereoOnePoleWeights::storeStates (lowStates[n], pass.lowPasses[0], pass.lowPasses[1]);
            StereoBiquadWeights::storeStates (highStates[n], pass.highPasses[0], pass.highPasses[1]);
        }
    }
#endif

    template <int numPasses, bool pingPong>
    void runIn (InstructionSet set, const PassTarget& target, PassFilters* passes, const int* firstIndices,
                int numSteps, int outputStart)
    {
#if CALDERVANE_STEREO_SSE2
        if (set != InstructionSet::portable)
        {
            runSse2<numPasses, pingPong> (target, passes, firstIndices, numSteps, outputStart);
            return;
        }
#else
        static_cast<void> (set);
#endif

        runPortable<numPasses, pingPong> (target, passes, firstIndices, numSteps, outputStart);
    }

    template <int numPasses>
    void runIn (InstructionSet set, const PassTarget& target, PassFilters* passes, const int* firstIndices,
                int numSteps, int outputStart)
    {
        if (target.pingPong)
            runIn<numPasses, true> (set, target, passes, firstIndices, numSteps, outputStart);
        else
            runIn<numPasses, false> (set, target, passes, firstIndices, numSteps, outputStart);
    }
}

void runPasses (InstructionSet set, const PassTarget& target, PassFilters* passes, int numPasses,
                const int* firstIndices, int numSteps, int outputStart)
{
    static_assert (maxPassesPerRun == 3, "one form per number of passes");

    if (numPasses == 3)
        runIn<3> (set, target, passes, firstIndices, numSteps, outputStart);
    else if (numPasses == 2)
        runIn<2> (set, target, passes, firstIndices, numSteps, outputStart);
    else
        runIn<1> (set, target, passes, firstIndices, numSteps, outputStart);
}
