#include "DelayRender.h"

#include "BufferOperations.h"
#include "Filters.h"

#if JUCE_INTEL && JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace
{
    /** One repeat's filters on both channels and its channel gains. */
    struct PassFilters
    {
        OnePole lowPasses[2];
        Biquad highPasses[2];
        float leftGain = 1.0f;     // of the mid signal, in PING-PONG only
        float rightGain = 1.0f;
    };

    /** The buffers every repeat works on and the gain of one pass. */
    struct PassTarget
    {
        float* copyLeft;
        float* copyRight;
        float* left;
        float* right;
        float repeatGain;
    };

    /** numPasses repeats, each over numSteps samples of the copy from its own first index, in
        place, each adding what it leaves to the output from outputStart on, in the order of the
        repeats. All repeats share the filter coefficients; the states stay in locals for the loop
        and go back afterwards. */
    template <int numPasses, bool pingPong>
    void runPasses (const PassTarget& target, PassFilters* passes, const int* firstIndices, int numSteps,
                    int outputStart)
    {
        auto* copyLeft = target.copyLeft;
        auto* copyRight = target.copyRight;
        auto* left = target.left;
        auto* right = target.right;

       #if JUCE_INTEL && JUCE_USE_SSE_INTRINSICS
        // The two channels of a repeat side by side in one register, left in the lowest lane: the
        // same single- and double-precision operations, in the same order, as OnePole::process,
        // Biquad::process and the gains apply to each channel alone.
        const auto& lowPass = passes[0].lowPasses[0];
        const auto& highPass = passes[0].highPasses[0];
        const __m128 coefficient = _mm_set1_ps (lowPass.coefficient);
        const __m128 inputWeight = _mm_set1_ps (1.0f - lowPass.coefficient);
        const __m128d b0 = _mm_set1_pd (highPass.b0);
        const __m128d b1 = _mm_set1_pd (highPass.b1);
        const __m128d b2 = _mm_set1_pd (highPass.b2);
        const __m128d a1 = _mm_set1_pd (highPass.a1);
        const __m128d a2 = _mm_set1_pd (highPass.a2);
        const __m128 gain = _mm_set1_ps (target.repeatGain);
        const __m128 half = _mm_set1_ps (0.5f);

        __m128 lowStates[(size_t) numPasses];
        __m128d z1s[(size_t) numPasses];
        __m128d z2s[(size_t) numPasses];
        __m128 sideGains[(size_t) numPasses];

        for (int n = 0; n < numPasses; ++n)
        {
            const auto& pass = passes[n];
            lowStates[n] = _mm_set_ps (0.0f, 0.0f, pass.lowPasses[1].state, pass.lowPasses[0].state);
            z1s[n] = _mm_set_pd (pass.highPasses[1].z1, pass.highPasses[0].z1);
            z2s[n] = _mm_set_pd (pass.highPasses[1].z2, pass.highPasses[0].z2);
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

                lowStates[n] = _mm_add_ps (_mm_mul_ps (inputWeight, x), _mm_mul_ps (coefficient, lowStates[n]));
                const __m128d v = _mm_cvtps_pd (lowStates[n]);
                const __m128d y = _mm_add_pd (_mm_mul_pd (v, b0), z1s[n]);
                z1s[n] = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (v, b1), _mm_mul_pd (y, a1)), z2s[n]);
                z2s[n] = _mm_sub_pd (_mm_mul_pd (v, b2), _mm_mul_pd (y, a2));
                const __m128 filtered = _mm_mul_ps (_mm_cvtpd_ps (y), gain);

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
            pass.lowPasses[0].state = _mm_cvtss_f32 (lowStates[n]);
            pass.lowPasses[1].state = _mm_cvtss_f32 (secondLane (lowStates[n]));
            _mm_storel_pd (&pass.highPasses[0].z1, z1s[n]);
            _mm_storeh_pd (&pass.highPasses[1].z1, z1s[n]);
            _mm_storel_pd (&pass.highPasses[0].z2, z2s[n]);
            _mm_storeh_pd (&pass.highPasses[1].z2, z2s[n]);
        }
       #else
        const float repeatGain = target.repeatGain;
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
       #endif
    }

    template <int numPasses>
    void runPasses (bool pingPong, const PassTarget& target, PassFilters* passes, const int* firstIndices,
                    int numSteps, int outputStart)
    {
        if (pingPong)
            runPasses<numPasses, true> (target, passes, firstIndices, numSteps, outputStart);
        else
            runPasses<numPasses, false> (target, passes, firstIndices, numSteps, outputStart);
    }

    // Repeats whose filter states are kept at once; further repeats run as further groups.
    constexpr int maxPassesAtOnce = 16;

    // Repeats that share one loop; with more, their states no longer fit the registers.
    constexpr int maxPassesPerLoop = 3;

    // Steps per block; a block is never longer than one grid step (see renderDelay).
    constexpr int maxBlockSamples = 256;
}

juce::AudioBuffer<float> renderDelay (const juce::AudioBuffer<float>& reversedWord,
                                      double sampleRate,
                                      int stepSamples,
                                      const RiserSettings& settings)
{
    const int wordLength = reversedWord.getNumSamples();
    const int count = settings.count;
    const int length = stepSamples * count + wordLength;

    juce::AudioBuffer<float> output (2, length);
    output.clear();

    juce::AudioBuffer<float> copy (2, wordLength);

    for (int channel = 0; channel < 2; ++channel)
        copy.copyFrom (channel, 0, reversedWord, channel, 0, wordLength);

    // Each pass loses (60 - 54 swell) / count dB, so the last repeat ends that far below the word.
    float u = settings.swell * 54.0f;
    u = 60.0f - u;
    u = -u;
    u = u / (float) count;
    const float repeatGain = dbToGain (u);

    // Every repeat and channel starts from these, with cleared states.
    OnePole lowPass;
    lowPass.setup (sampleRate, settings.swell * 7000.0f + 3500.0f);
    Biquad highPass;
    highPass.setup (sampleRate, 140.0, 0.7, true);

    const bool pingPong = settings.character == 4;
    const PassTarget target { copy.getWritePointer (0), copy.getWritePointer (1),
                              output.getWritePointer (0), output.getWritePointer (1), repeatGain };

    // Repeat j filters what repeat j - 1 left in the copy and adds the result from j x stepSamples
    // on. Rather than one whole pass after another, the repeats of a group run staggered by one
    // grid step: at step t the group's p-th repeat works on copy sample t - p x stepSamples, and
    // all of them add to the same output sample, the group's first offset + t. Each repeat reads
    // what the one before it wrote a grid step earlier, so within a block of at most one grid step
    // the repeats are independent and their recursions overlap; taken in ascending order they add
    // to every output sample in the order of whole passes, and every sample sees the same
    // operations as in one pass after another.
    PassFilters passes[maxPassesAtOnce];
    const int blockSamples = std::min (stepSamples, maxBlockSamples);

    for (int groupStart = 1; groupStart <= count; groupStart += maxPassesAtOnce)
    {
        const int numPasses = std::min (maxPassesAtOnce, count - groupStart + 1);

        for (int p = 0; p < numPasses; ++p)
        {
            const bool odd = ((groupStart + p) % 2) != 0;
            passes[p].lowPasses[0] = passes[p].lowPasses[1] = lowPass;
            passes[p].highPasses[0] = passes[p].highPasses[1] = highPass;
            passes[p].leftGain = odd ? 1.0f : 0.18f;
            passes[p].rightGain = odd ? 0.18f : 1.0f;
        }

        const int outputOffset = groupStart * stepSamples;
        const int numSteps = wordLength + (numPasses - 1) * stepSamples;

        for (int blockStart = 0; blockStart < numSteps; blockStart += blockSamples)
        {
            const int blockEnd = std::min (blockStart + blockSamples, numSteps);
            int firsts[maxPassesAtOnce];
            int lasts[maxPassesAtOnce];

            for (int p = 0; p < numPasses; ++p)
            {
                firsts[p] = std::max (blockStart, p * stepSamples);
                lasts[p] = std::min (blockEnd, p * stepSamples + wordLength);
            }

            for (int p = 0; p < numPasses;)
            {
                if (firsts[p] >= lasts[p])
                {
                    ++p;
                    continue;
                }

                // Repeats that all cover the whole block share one loop.
                int together = 1;

                while (together < maxPassesPerLoop && p + together < numPasses
                       && firsts[p] == blockStart && lasts[p] == blockEnd
                       && firsts[p + together] == blockStart && lasts[p + together] == blockEnd)
                    ++together;

                int firstIndices[maxPassesPerLoop];

                for (int n = 0; n < together; ++n)
                    firstIndices[n] = firsts[p] - (p + n) * stepSamples;

                const int steps = lasts[p] - firsts[p];
                const int outputStart = outputOffset + firsts[p];

                if (together == 3)
                    runPasses<3> (pingPong, target, passes + p, firstIndices, steps, outputStart);
                else if (together == 2)
                    runPasses<2> (pingPong, target, passes + p, firstIndices, steps, outputStart);
                else
                    runPasses<1> (pingPong, target, passes + p, firstIndices, steps, outputStart);

                p += together;
            }
        }
    }

    return output;
}
