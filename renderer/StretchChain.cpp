#include "StretchChain.h"

#include "LoopPieces.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
    // Scans for a ready stretch before a waiting thread yields its core, and before it leaves
    // while there are threads enough for the steps left.
    constexpr int spinsBeforeYielding = 256;
    constexpr int spinsBeforeLeaving = 1024;

    /** Which step has done which stretch, and which stretch each step takes next. */
    class ChainProgress
    {
    public:
        ChainProgress (const std::vector<ChainStep>& steps, int stretchCount)
            : numSteps ((int) steps.size()),
              numStretches (stretchCount),
              done (steps.size() * (size_t) stretchCount),
              next (steps.size()),
              claimed (steps.size())
        {
            for (const auto& step : steps)
                sequential.push_back (step.sequential);
        }

        /** Runs one stretch that is ready for a step, later steps first; false when none is. */
        bool runReadyStretch (const std::vector<ChainStep>& steps, int stretchSamples, int numSamples)
        {
            for (int step = numSteps - 1; step >= 0; --step)
            {
                int stretch = nextOf (step).load (std::memory_order_acquire);

                if (stretch >= numStretches || ! readyFor (step, stretch))
                    continue;

                if (steps[(size_t) step].sequential)
                {
                    if (claimedOf (step).exchange (true, std::memory_order_acquire))
                        continue;

                    // Only the thread that holds the claim moves a sequential step on.
                    const bool stillNext = nextOf (step).load (std::memory_order_relaxed) == stretch;

                    if (stillNext)
                        run (steps, step, stretch, stretchSamples, numSamples);

                    claimedOf (step).store (false, std::memory_order_release);

                    if (stillNext)
                        return true;
                }
                else if (nextOf (step).compare_exchange_strong (stretch, stretch + 1, std::memory_order_acq_rel))
                {
                    run (steps, step, stretch, stretchSamples, numSamples);
                    return true;
                }
            }

            return false;
        }

        bool finished() const { return lastDone.load (std::memory_order_acquire) == numStretches; }

        /** True for a thread that may leave, having found nothing to run for a while: the threads
            that stay are enough for one on each unfinished sequential step, and at least one. */
        bool leaveIfSpare()
        {
            int unfinishedSequential = 0;

            for (int step = 0; step < numSteps; ++step)
                if (sequential[(size_t) step] && nextOf (step).load (std::memory_order_acquire) < numStretches)
                    ++unfinishedSequential;

            auto staying = numThreads.load();

            while (staying > std::max (1, unfinishedSequential))
                if (numThreads.compare_exchange_weak (staying, staying - 1))
                    return true;

            return false;
        }

        std::atomic<int> numThreads { 0 };

    private:
        size_t indexOf (int step, int stretch) const { return (size_t) (step * numStretches + stretch); }
        std::atomic<bool>& doneAt (int step, int stretch) { return done[indexOf (step, stretch)]; }
        const std::atomic<bool>& doneAt (int step, int stretch) const { return done[indexOf (step, stretch)]; }
        std::atomic<int>& nextOf (int step) { return next[(size_t) step]; }
        std::atomic<bool>& claimedOf (int step) { return claimed[(size_t) step]; }

        bool readyFor (int step, int stretch) const
        {
            return step == 0 || doneAt (step - 1, stretch).load (std::memory_order_acquire);
        }

        void run (const std::vector<ChainStep>& steps, int step, int stretch, int stretchSamples, int numSamples)
        {
            const int begin = stretch * stretchSamples;
            steps[(size_t) step].run (begin, std::min (begin + stretchSamples, numSamples));
            doneAt (step, stretch).store (true, std::memory_order_release);

            if (steps[(size_t) step].sequential)
                nextOf (step).store (stretch + 1, std::memory_order_release);

            if (step == numSteps - 1)
                ++lastDone;
        }

        const int numSteps, numStretches;
        std::vector<std::atomic<bool>> done;     // per step and stretch, value-initialised to false
        std::vector<std::atomic<int>> next;      // the stretch each step takes next
        std::vector<std::atomic<bool>> claimed;  // a sequential step is running on a thread
        std::vector<bool> sequential;
        std::atomic<int> lastDone { 0 };
    };
}

void runChainInStretches (int numSamples, int stretchSamples, const std::vector<ChainStep>& steps)
{
    if (numSamples <= 0 || steps.empty())
        return;

    const int numStretches = (int) (((long long) numSamples + stretchSamples - 1) / stretchSamples);
    ChainProgress progress (steps, numStretches);

    // A thread for each sequential step, and for each stretch of the others, or each few stretches
    // where the others are light.
    int numSequential = 0;
    bool heavy = false, light = false;

    for (const auto& step : steps)
    {
        numSequential += step.sequential ? 1 : 0;
        heavy = heavy || (! step.sequential && ! step.light);
        light = light || (! step.sequential && step.light);
    }

    constexpr int lightStretchesPerThread = 8;
    const int work = numSequential + (heavy ? numStretches : light ? numStretches / lightStretchesPerThread : 0);
    progress.numThreads = std::clamp (work, 1, numLoopThreads());

    forEachTask (progress.numThreads,
                 [&] (int)
                 {
                     int idleScans = 0;

                     while (! progress.finished())
                     {
                         if (progress.runReadyStretch (steps, stretchSamples, numSamples))
                             idleScans = 0;
                         else if (++idleScans > spinsBeforeLeaving && progress.leaveIfSpare())
                             return;
                         else if (idleScans > spinsBeforeYielding)
                             std::this_thread::yield();
                     }
                 });
}
