#include "ReverbKernels.h"

#include "VectorLanes.h"

#include <algorithm>

// One block kernel, written once over a vector type and built three times: with plain float and int
// (the portable form), and with vectors of four and eight lanes inlined into functions built for
// SSE2 and AVX2. Vectors run along the samples of one line; every lane does what the plain form does
// to its sample, in the same order, so all three give the same bits.
namespace
{
    using namespace vectorlanes;

    constexpr int numLines = ReverbLines::numLines;
    constexpr int blockSamples = reverbBlockSamples;

    /** Where each line reads at each sample of a block, whether a line's reads lie side by side, and
        how close behind the block's own writes the reads come. None of it depends on what the lines
        hold. Rows are padded to whole vectors; lanes past the block's end hold positions inside the
        lines. */
    struct BlockPlan
    {
        alignas (32) int readIndices[numLines][blockSamples];
        alignas (32) float fractions[numLines][blockSamples];

        // Line i reads [readIndices[i][0], readIndices[i][0] + the block's length] in order.
        bool readsSideBySide[numLines];

        // The fewest samples by which any read of the block trails the write of its own sample: reads
        // that trail by more than a block never meet the block's own writes.
        int nearest = blockSamples + 1;
    };

    int writeIndexOf (const ReverbLines& lines, int line, int t)
    {
        const int unwrapped = lines.writePositions[(size_t) line] + t;
        const int size = lines.sizes[(size_t) line];
        return unwrapped >= size ? unwrapped - size : unwrapped;
    }

    int nextIndexOf (const ReverbLines& lines, int line, int i0)
    {
        return i0 + 1 == lines.sizes[(size_t) line] ? 0 : i0 + 1;
    }

    /** Samples since the block wrote the slot that sample t of the line reads first: 0 is the slot
        that the sample itself writes, after its reads. The slot after it was written one sample later. */
    int distanceBehindWrite (const ReverbLines& lines, const BlockPlan& plan, int line, int t)
    {
        const int behind = writeIndexOf (lines, line, t) - plan.readIndices[line][t];
        return behind < 0 ? behind + lines.sizes[(size_t) line] : behind;
    }

    /** The plain rule for one sample of one line, for the samples where one lap is not enough. */
    void planSampleWithLaps (const ReverbLines& lines, int line, const float* offsets, int t, BlockPlan& plan)
    {
        const float size = (float) lines.sizes[(size_t) line];
        const float position = ((float) writeIndexOf (lines, line, t) - lines.lengths[(size_t) line]) + offsets[t];
        const float r = wrappedReadPosition (position, size);
        const int i0 = (int) r;
        plan.readIndices[line][t] = i0;
        plan.fractions[line][t] = r - (float) i0;
    }

    /** Reads of one line over a block, vector by vector: where each lands (wrappedReadPosition, its
        first lap taken for every lane) and whether the reads lie side by side. Write positions run
        as floats from the line's position less its length: whole numbers, exact in float, as the
        difference of the plain rule is. */
    template <typename Floats, typename Ints, bool writesWrap, bool lapsMayNotSuffice>
    CALDERVANE_INLINE bool planReads (const ReverbLines& lines, int line, const float* offsets, const float* upcoming,
                                      int padded, BlockPlan& plan)
    {
        constexpr int lanes = lanesOf<Floats>;
        const int size = lines.sizes[(size_t) line];

        Floats sizes, zeros, behindWrites, wrapsAt;
        fill (sizes, (float) size);
        fill (zeros, 0.0f);
        Ints expected, negatives, irregular;
        convert (behindWrites, ascendingFromZero (expected));
        behindWrites = behindWrites + ((float) lines.writePositions[(size_t) line] - lines.lengths[(size_t) line]);
        fill (wrapsAt, (float) size - lines.lengths[(size_t) line]);
        fill (negatives, 0);
        fill (irregular, 0);

        // Both sides of each choice are computed, so that the loop holds no branches.
        for (int t = 0; t < padded; t += lanes, behindWrites += (float) lanes)
        {
            Floats r;
            load (r, offsets + t);

            // Each block's offsets fill a page of memory, where the processor's own prefetching stops.
            __builtin_prefetch (upcoming + t);

            if constexpr (writesWrap)
            {
                const Floats wrappedWrites = behindWrites - sizes;
                r = (behindWrites >= wrapsAt ? wrappedWrites : behindWrites) + r;
            }
            else
            {
                r = behindWrites + r;
            }

            const Floats lapped = r + sizes;
            const Floats position = r < zeros ? lapped : r;

            if constexpr (lapsMayNotSuffice)
                negatives = negatives | (position < zeros);

            // A position a hair below 0 can round to the size itself when the size is added.
            const Floats past = position - sizes;
            const Floats wrapped = position >= sizes ? past : position;

            Ints i0;
            Floats i0AsFloats;
            convert (i0, wrapped);
            convert (i0AsFloats, i0);
            store (plan.readIndices[line] + t, i0);
            store (plan.fractions[line] + t, wrapped - i0AsFloats);

            if (t == 0)
                ascendingFromZero (expected) += lane (i0, 0);

            irregular = irregular | (i0 != expected);
            expected += lanes;
        }

        if (! allOf (negatives == 0))
        {
            // The modulation swings so far past the spare samples (above about 137 kHz) that one lap
            // fails to make a position non-negative.
            for (int t = 0; t < padded; ++t)
                planSampleWithLaps (lines, line, offsets, t, plan);

            return false;
        }

        return allOf (irregular == 0) && plan.readIndices[line][0] + padded < size;
    }

    template <typename Floats, typename Ints>
    CALDERVANE_INLINE void planLine (const ReverbLines& lines, int line, const float* offsets, const float* upcoming,
                                     int numSamples, BlockPlan& plan)
    {
        constexpr int lanes = lanesOf<Floats>;
        const int padded = (numSamples + lanes - 1) / lanes * lanes;

        // A block is shorter than any line, so the write position wraps at most once in it.
        const bool writesWrap = lines.writePositions[(size_t) line] + padded > lines.sizes[(size_t) line];
        bool sideBySide;

        if (lines.lapsMayNotSuffice)
            sideBySide = planReads<Floats, Ints, true, true> (lines, line, offsets, upcoming, padded, plan);
        else if (writesWrap)
            sideBySide = planReads<Floats, Ints, true, false> (lines, line, offsets, upcoming, padded, plan);
        else
            sideBySide = planReads<Floats, Ints, false, false> (lines, line, offsets, upcoming, padded, plan);

        plan.readsSideBySide[line] = sideBySide;

        if (sideBySide)
        {
            // Reads and writes both advance one slot a sample, so the distance between them holds.
            plan.nearest = std::min (plan.nearest, distanceBehindWrite (lines, plan, line, 0));
            return;
        }

        for (int t = 0; t < padded; ++t)
            plan.nearest = std::min (plan.nearest, distanceBehindWrite (lines, plan, line, t));
    }

    /** Line reads of samples [begin, end), each interpolated between its two neighbours. */
    template <typename Floats, typename Ints>
    CALDERVANE_INLINE int readLine (const ReverbLines& lines, const BlockPlan& plan, int line, float* reads, int begin,
                                    int end)
    {
        constexpr int lanes = lanesOf<Floats>;
        const float* memory = lines.memories[(size_t) line];
        const int* readIndices = plan.readIndices[line];
        const int size = lines.sizes[(size_t) line];
        int t = begin;

        if (plan.readsSideBySide[line])
        {
            const float* first = memory + readIndices[0];

            for (; t + lanes <= end; t += lanes)
            {
                Floats x0, x1, fractions;
                load (x0, first + t);
                load (x1, first + t + 1);
                load (fractions, plan.fractions[line] + t);
                store (reads + t, (x1 - x0) * fractions + x0);
            }

            return t;
        }

        Ints fromZero;
        ascendingFromZero (fromZero);

        for (; t + lanes <= end; t += lanes)
        {
            Ints i0;
            load (i0, readIndices + t);
            const int first = lane (i0, 0);
            Floats x0 {}, x1 {}, fractions;

            if (allOf (i0 == fromZero + first) && first + lanes < size)
            {
                load (x0, memory + first);
                load (x1, memory + first + 1);
            }
            else
            {
                for (int k = 0; k < lanes; ++k)
                {
                    setLane (x0, k, memory[lane (i0, k)]);
                    setLane (x1, k, memory[nextIndexOf (lines, line, lane (i0, k))]);
                }
            }

            load (fractions, plan.fractions[line] + t);
            store (reads + t, (x1 - x0) * fractions + x0);
        }

        return t;
    }

    /** The Householder reflection's quarter sums and the outputs of samples [begin, end). */
    template <typename Floats>
    CALDERVANE_INLINE int sumReads (const float (&reads)[numLines][blockSamples], float* reflections, float* left,
                                    float* right, int begin, int end)
    {
        constexpr int lanes = lanesOf<Floats>;
        Floats halves, quarters;
        fill (halves, 0.5f);
        fill (quarters, 0.25f);
        int t = begin;

        for (; t + lanes <= end; t += lanes)
        {
            Floats sum, o0, o1, o2, o3, o4, o5, o6, o7;
            load (o0, reads[0] + t);
            load (o1, reads[1] + t);
            load (o2, reads[2] + t);
            load (o3, reads[3] + t);
            load (o4, reads[4] + t);
            load (o5, reads[5] + t);
            load (o6, reads[6] + t);
            load (o7, reads[7] + t);
            fill (sum, 0.0f);
            sum = ((((((((sum + o0) + o1) + o2) + o3) + o4) + o5) + o6) + o7);
            store (reflections + t, sum * quarters);
            store (left + t, (((o0 - o2) + o4) - o6) * halves);
            store (right + t, (((o1 - o3) + o5) - o7) * halves);
        }

        return t;
    }

    /** What goes back into the lines over samples [begin, end): each line's read minus the reflection,
        through its feedback gain and the damping low-pass, plus its share of the diffused input. The
        low-pass runs one sample after another, the one recursion of the block: for it, rows of a
        line's samples turn into columns of lines at one sample, and back. The rows of the span turn
        into destinations[line] from sample spanBegin on: the line's memory or the span's rows. */
    template <typename Floats>
    CALDERVANE_INLINE int feedBack (ReverbLines& lines, const float (&rowsOfSpan)[numLines][blockSamples],
                                    float* const (&destinations)[numLines], int spanBegin, const float* reflections,
                                    const float* diffused, int begin, int end)
    {
        constexpr int lanes = lanesOf<Floats>;
        constexpr int groups = numLines / lanes;
        Floats coefficients, dampInputGains, halves, negativeHalves, states[(size_t) groups];
        fill (coefficients, lines.dampCoefficient);
        fill (dampInputGains, 1.0f - lines.dampCoefficient);
        fill (halves, 0.5f);
        fill (negativeHalves, -0.5f);

        for (int g = 0; g < groups; ++g)
            load (states[g], lines.dampStates.data() + g * lanes);

        int t = begin;

        for (; t + lanes <= end; t += lanes)
        {
            Floats reflection, input;
            load (reflection, reflections + t);
            load (input, diffused + t);
            const Floats evenLinesInput = input * halves;
            const Floats oddLinesInput = input * negativeHalves;

            for (int g = 0; g < groups; ++g)
            {
                Floats rows[(size_t) lanes];

                for (int k = 0; k < lanes; ++k)
                {
                    Floats o, gains;
                    load (o, rowsOfSpan[g * lanes + k] + t);
                    fill (gains, lines.feedbackGains[(size_t) (g * lanes + k)]);
                    rows[k] = ((o - reflection) * gains) * dampInputGains;
                }

                transpose (rows);

                for (int j = 0; j < lanes; ++j)
                {
                    states[g] = rows[j] + coefficients * states[g];
                    rows[j] = states[g];
                }

                transpose (rows);

                for (int k = 0; k < lanes; ++k)
                {
                    const int line = g * lanes + k;
                    store (destinations[line] + (t - spanBegin),
                           rows[k] + ((line % 2) == 0 ? evenLinesInput : oddLinesInput));
                }
            }
        }

        for (int g = 0; g < groups; ++g)
            store (lines.dampStates.data() + g * lanes, states[g]);

        return t;
    }

    /** Samples [begin, end) of a planned block, whose reads meet none of the writes in between: all
        reads first, then the reflection, the damping and the writes. Vectors take what they can,
        plain numbers the rest. */
    template <typename Floats, typename Ints>
    CALDERVANE_INLINE void runSpan (ReverbLines& lines, const BlockPlan& plan, const float* diffused, float* left,
                                    float* right, int begin, int end)
    {
        alignas (32) float reads[numLines][blockSamples];
        alignas (32) float reflections[blockSamples];

        for (int i = 0; i < numLines; ++i)
        {
            const int rest = readLine<Floats, Ints> (lines, plan, i, reads[i], begin, end);
            readLine<float, int> (lines, plan, i, reads[i], rest, end);
        }

        const int restOfSums = sumReads<Floats> (reads, reflections, left, right, begin, end);
        sumReads<float> (reads, reflections, left, right, restOfSums, end);

        // Where a line's writes in the span lie side by side, they go straight into its memory; where
        // the line's end falls inside the span (a span is shorter than any line, so it wraps at most
        // once), into the span's rows first, and from there in two pieces.
        float* destinations[numLines];

        for (int i = 0; i < numLines; ++i)
        {
            const int at = writeIndexOf (lines, i, begin);
            const bool sideBySide = at + (end - begin) <= lines.sizes[(size_t) i];
            destinations[i] = sideBySide ? lines.memories[(size_t) i] + at : reads[i] + begin;
        }

        const int rest = feedBack<Floats> (lines, reads, destinations, begin, reflections, diffused, begin, end);
        feedBack<float> (lines, reads, destinations, begin, reflections, diffused, rest, end);

        for (int i = 0; i < numLines; ++i)
        {
            if (destinations[i] != reads[i] + begin)
                continue;

            const int at = writeIndexOf (lines, i, begin);
            const int beforeEnd = lines.sizes[(size_t) i] - at;
            float* memory = lines.memories[(size_t) i];
            std::copy (reads[i] + begin, reads[i] + begin + beforeEnd, memory + at);
            std::copy (reads[i] + begin + beforeEnd, reads[i] + end, memory);
        }
    }

    /** For each sample of a block, how many of the block's own writes before it its reads keep clear
        of: the reads of sample t meet none of the writes of samples t - clearances[t] to t - 1. */
    void findClearances (const ReverbLines& lines, const BlockPlan& plan, int numSamples,
                         int (&clearances)[blockSamples])
    {
        for (int t = 0; t < numSamples; ++t)
        {
            clearances[t] = blockSamples;

            for (int i = 0; i < numLines; ++i)
            {
                const int distance = distanceBehindWrite (lines, plan, i, t);

                // 0: the sample reads the slot that it writes after its reads, and the slot after it.
                if (distance > 0)
                    clearances[t] = std::min (clearances[t], distance - 1);
            }
        }
    }

    template <typename Floats, typename Ints>
    CALDERVANE_INLINE void runBlock (ReverbLines& lines, const BlockOffsets& offsets, const float* diffused,
                                     float* left, float* right, int numSamples)
    {
        BlockPlan plan;

        for (int i = 0; i < numLines; ++i)
            planLine<Floats, Ints> (lines, i, offsets.lines[(size_t) i], offsets.upcoming + i * blockSamples,
                                    numSamples, plan);

        if (plan.nearest > blockSamples)
        {
            runSpan<Floats, Ints> (lines, plan, diffused, left, right, 0, numSamples);
        }
        else
        {
            // Where the modulation reaches the newest samples (above about 137 kHz) the block runs in
            // spans, each as long as every read keeps clear of the span's own writes.
            int clearances[blockSamples];
            findClearances (lines, plan, numSamples, clearances);

            for (int begin = 0; begin < numSamples;)
            {
                int end = begin + 1;

                while (end < numSamples && clearances[end] > end - begin)
                    ++end;

                runSpan<Floats, Ints> (lines, plan, diffused, left, right, begin, end);
                begin = end;
            }
        }

        for (int i = 0; i < numLines; ++i)
            lines.writePositions[(size_t) i] = writeIndexOf (lines, i, numSamples);
    }

    void runBlockPortable (ReverbLines& lines, const BlockOffsets& offsets, const float* diffused, float* left,
                           float* right, int numSamples)
    {
        runBlock<float, int> (lines, offsets, diffused, left, right, numSamples);
    }

#if defined(__x86_64__) || defined(__i386__)
    __attribute__ ((target ("sse2"))) void runBlockSse2 (ReverbLines& lines, const BlockOffsets& offsets,
                                                         const float* diffused, float* left, float* right,
                                                         int numSamples)
    {
        runBlock<Floats4, Ints4> (lines, offsets, diffused, left, right, numSamples);
    }

    __attribute__ ((target ("avx2"))) void runBlockAvx2 (ReverbLines& lines, const BlockOffsets& offsets,
                                                         const float* diffused, float* left, float* right,
                                                         int numSamples)
    {
        runBlock<Floats8, Ints8> (lines, offsets, diffused, left, right, numSamples);
    }
#endif
}  // namespace

ReverbBlockKernel reverbBlockKernel (InstructionSet set)
{
    switch (set)
    {
#if defined(__x86_64__) || defined(__i386__)
        case InstructionSet::avx2: return runBlockAvx2;
        case InstructionSet::sse2: return runBlockSse2;
#else
        case InstructionSet::avx2:
        case InstructionSet::sse2:
#endif
        case InstructionSet::portable: break;
    }

    return runBlockPortable;
}
