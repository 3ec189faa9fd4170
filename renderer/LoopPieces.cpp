#include "LoopPieces.h"

#include "RenderThreads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__linux__)
# include <sched.h>
#endif

namespace
{
    std::atomic<bool> onRenderThreads { true };
    std::atomic<int> pieceSamples { 0 };

    // The CPUs this process may run on, as it started: threads beyond them gain nothing, and one
    // that waits for another on the same CPU only holds it up.
    int usableCpus()
    {
#if defined(__linux__)
        cpu_set_t set;

        if (sched_getaffinity (0, sizeof (set), &set) == 0)
            return std::max (1, CPU_COUNT (&set));
#endif

        return (int) std::max (1u, std::thread::hardware_concurrency());
    }

    // Pieces per thread when each loop picks its own size: more than one, so that a thread slowed
    // by other work on the machine does not hold up the whole loop.
    constexpr int piecesPerThread = 4;
}

void useLoopSplitting (LoopSplitting splitting)
{
    onRenderThreads = splitting.onRenderThreads;
    pieceSamples = std::max (0, splitting.pieceSamples);
}

LoopSplitting currentLoopSplitting()
{
    return { onRenderThreads.load(), pieceSamples.load() };
}

int numLoopThreads()
{
    static const int usable = std::min (RenderThreads::shared().numThreads(), usableCpus());
    return onRenderThreads ? usable : 1;
}

void forEachTask (int numTasks, const std::function<void (int task)>& work)
{
    if (numLoopThreads() > 1 && numTasks > 1)
    {
        RenderThreads::shared().run (numTasks, work);
        return;
    }

    for (int task = 0; task < numTasks; ++task)
        work (task);
}

void forEachPiece (int numSamples, int minPieceSamples, const std::function<void (int begin, int end)>& work)
{
    if (numSamples <= 0)
        return;

    const auto chosen = currentLoopSplitting();
    int numPieces = 1;

    if (chosen.pieceSamples > 0)
        numPieces = (int) (((std::int64_t) numSamples + chosen.pieceSamples - 1) / chosen.pieceSamples);
    else if (chosen.onRenderThreads)
        numPieces = std::clamp (numSamples / std::max (1, minPieceSamples), 1, numLoopThreads() * piecesPerThread);

    forEachTask (numPieces,
                 [&] (int piece)
                 {
                     const auto begin = (int) ((std::int64_t) numSamples * piece / numPieces);
                     const auto end = (int) ((std::int64_t) numSamples * (piece + 1) / numPieces);
                     work (begin, end);
                 });
}
