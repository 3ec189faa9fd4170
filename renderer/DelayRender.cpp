#include "DelayRender.h"

#include "BufferOperations.h"
#include "DelayPasses.h"
#include "LoopPieces.h"

#include <atomic>
#include <thread>

// Repeat j filters what repeat j - 1 left in the copy and adds the result from j x stepSamples on.
// Rather than one whole pass after another, the repeats run staggered by one grid step: at output
// sample o every repeat j works on copy sample o - j x stepSamples, and they add to o in ascending
// order. Each repeat reads what the one before it wrote a grid step earlier, so their recursions
// overlap; taken in ascending order they add to every output sample in the order of whole passes,
// and every sample sees the same operations as in one pass after another.
//
// Groups of consecutive repeats run on different threads, each a stretch of output samples behind
// the group before it: a group starts on a stretch only once the group before has added to all of
// it, which is also long after it wrote every copy sample the group reads there.

namespace
{
    // The most repeats there are.
    constexpr int maxRepeats = 16;

    // Steps per block; a block is never longer than one grid step.
    constexpr int maxBlockSamples = 256;

    // Scans for a ready stretch before a waiting thread yields its core, and before it leaves while
    // the threads that stay are enough for the groups left.
    constexpr int spinsBeforeYielding = 256;
    constexpr int spinsBeforeLeaving = 1024;

    // Output samples that a group runs at a time before the group behind it may follow: little next
    // to a render, so that every group soon runs, and enough that handing over costs little.
    constexpr int defaultStretchSamples = 2048;

    /** Consecutive repeats that run staggered on one thread at a time, with the filter states they
        carry from one stretch to the next. */
    struct RepeatGroup
    {
        int firstRepeat = 1;
        int numRepeats = 0;
        int end = 0;  // the output sample after its last repeat's last one
        PassFilters passes[maxRepeats];
        std::atomic<int> finishedUpTo { 0 };  // output samples before it are final; the length when done
        std::atomic<bool> claimed { false };
    };

    struct DelayJob
    {
        PassTarget target;
        InstructionSet set;
        int stepSamples, wordLength, length, stretchSamples;
        std::atomic<int> numThreads;
    };

    /** True for a thread that may leave: the threads that stay are enough for one on each group. */
    bool leaveIfSpare (DelayJob& job, int unfinishedGroups)
    {
        auto staying = job.numThreads.load();

        while (staying > unfinishedGroups)
            if (job.numThreads.compare_exchange_weak (staying, staying - 1))
                return true;

        return false;
    }

    /** The group's repeats over the output samples [begin, end). */
    void runStretch (const DelayJob& job, RepeatGroup& group, int begin, int end)
    {
        const int d = job.stepSamples;
        const int groupStart = group.firstRepeat * d;
        const int blockSamples = std::min (d, maxBlockSamples);

        // Steps count from the group's first output sample: at step t its p-th repeat works on copy
        // sample t - p x stepSamples.
        for (int blockStart = begin - groupStart; blockStart < end - groupStart; blockStart += blockSamples)
        {
            const int blockEnd = std::min (blockStart + blockSamples, end - groupStart);
            int firsts[maxRepeats];
            int lasts[maxRepeats];

            for (int p = 0; p < group.numRepeats; ++p)
            {
                firsts[p] = std::max (blockStart, p * d);
                lasts[p] = std::min (blockEnd, p * d + job.wordLength);
            }

            for (int p = 0; p < group.numRepeats;)
            {
                if (firsts[p] >= lasts[p])
                {
                    ++p;
                    continue;
                }

                // Repeats that all cover the whole block share one run.
                int together = 1;

                while (together < maxPassesPerRun && p + together < group.numRepeats && firsts[p] == blockStart
                       && lasts[p] == blockEnd && firsts[p + together] == blockStart && lasts[p + together] == blockEnd)
                    ++together;

                int firstIndices[maxPassesPerRun];

                for (int n = 0; n < together; ++n)
                    firstIndices[n] = firsts[p] - (p + n) * d;

                runPasses (job.set, job.target, group.passes + p, together, firstIndices, lasts[p] - firsts[p],
                           groupStart + firsts[p]);
                p += together;
            }
        }
    }

    /** Runs the stretches of the groups as they become ready until every group has finished. One
        thread alone finishes them all; more share them, each staying with the group it ran last. */
    void runReadyStretches (DelayJob& job, RepeatGroup* groups, int numGroups)
    {
        int preferred = 0;
        int idleScans = 0;

        for (;;)
        {
            int unfinished = 0;
            bool ran = false;

            for (int k = 0; k < numGroups && ! ran; ++k)
            {
                const int g = (preferred + k) % numGroups;
                auto& group = groups[g];
                const int begin = group.finishedUpTo.load (std::memory_order_acquire);

                if (begin >= group.end)
                    continue;

                ++unfinished;
                const int end = std::min (begin + job.stretchSamples, group.end);
                const bool ahead = g == 0 || groups[g - 1].finishedUpTo.load (std::memory_order_acquire) >= end;

                if (! ahead || group.claimed.exchange (true, std::memory_order_acquire))
                    continue;

                // Only the thread that holds the claim moves finishedUpTo on.
                if (group.finishedUpTo.load (std::memory_order_relaxed) == begin)
                {
                    runStretch (job, group, begin, end);
                    group.finishedUpTo.store (end == group.end ? job.length : end, std::memory_order_release);
                    ran = true;
                    preferred = g;
                }

                group.claimed.store (false, std::memory_order_release);
            }

            if (unfinished == 0)
                return;

            // The group ahead is usually a stretch away from letting this one on: wait without
            // leaving the core at first, then give it to other work.
            if (ran)
                idleScans = 0;
            else if (++idleScans > spinsBeforeLeaving && leaveIfSpare (job, unfinished))
                return;
            else if (idleScans > spinsBeforeYielding)
                std::this_thread::yield();
        }
    }
}

juce::AudioBuffer<float> renderDelayInPlace (juce::AudioBuffer<float>& reversedWord, double sampleRate, int stepSamples,
                                             const RiserSettings& settings)
{
    const int wordLength = reversedWord.getNumSamples();
    const int count = settings.count;
    const int length = stepSamples * count + wordLength;

    // Cleared in pieces: the first touch of a long riser's memory costs as much as the clearing.
    juce::AudioBuffer<float> output (2, length);
    auto* const* outputChannels = output.getArrayOfWritePointers();

    forEachPiece (length, streamingPieceSamples,
                  [&] (int begin, int end)
                  {
                      for (int channel = 0; channel < 2; ++channel)
                          juce::FloatVectorOperations::clear (outputChannels[channel] + begin, end - begin);
                  });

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

    // As many groups as threads, never more than the repeats; a test's pieces split them finest.
    const auto splitting = currentLoopSplitting();
    const int numGroups = splitting.pieceSamples > 0 ? count : std::min (count, numLoopThreads());
    const int stretchSamples = splitting.pieceSamples > 0 ? splitting.pieceSamples : defaultStretchSamples;
    auto* const* copyChannels = reversedWord.getArrayOfWritePointers();
    DelayJob job { { copyChannels[0], copyChannels[1], outputChannels[0], outputChannels[1], repeatGain,
                     settings.character == RiserCharacter::pingPong },
                   currentInstructionSet(),
                   stepSamples,
                   wordLength,
                   length,
                   stretchSamples,
                   { 0 } };

    RepeatGroup groups[maxRepeats];

    for (int g = 0, repeat = 1; g < numGroups; ++g)
    {
        auto& group = groups[g];
        group.firstRepeat = repeat;
        group.numRepeats = (count * (g + 1)) / numGroups - (count * g) / numGroups;
        repeat += group.numRepeats;
        group.end = (group.firstRepeat + group.numRepeats - 1) * stepSamples + wordLength;
        group.finishedUpTo = group.firstRepeat * stepSamples;

        for (int p = 0; p < group.numRepeats; ++p)
        {
            const bool odd = ((group.firstRepeat + p) % 2) != 0;
            auto& pass = group.passes[p];
            pass.lowPasses[0] = pass.lowPasses[1] = lowPass;
            pass.highPasses[0] = pass.highPasses[1] = highPass;
            pass.leftGain = odd ? 1.0f : 0.18f;
            pass.rightGain = odd ? 0.18f : 1.0f;
        }
    }

    // A thread for each group that can run at once: repeats lie a step apart and each lasts the word.
    const int numOverlapping = 1 + (wordLength + stepSamples - 1) / stepSamples;
    job.numThreads = std::min ({ numGroups, numOverlapping, numLoopThreads() });
    forEachTask (job.numThreads, [&] (int) { runReadyStretches (job, groups, numGroups); });
    return output;
}

juce::AudioBuffer<float> renderDelay (const juce::AudioBuffer<float>& reversedWord, double sampleRate, int stepSamples,
                                      const RiserSettings& settings)
{
    const int wordLength = reversedWord.getNumSamples();
    juce::AudioBuffer<float> copy (2, wordLength);
    auto* const* copyChannels = copy.getArrayOfWritePointers();

    forEachPiece (wordLength, streamingPieceSamples,
                  [&] (int begin, int end)
                  {
                      for (int channel = 0; channel < 2; ++channel)
                          juce::FloatVectorOperations::copy (copyChannels[channel] + begin,
                                                             reversedWord.getReadPointer (channel, begin), end - begin);
                  });

    return renderDelayInPlace (copy, sampleRate, stepSamples, settings);
}
