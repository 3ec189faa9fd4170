#pragma once

#include <functional>

/** How renders share their sample loops out among the render threads. Every loop gives the same
    samples however it is cut; only the speed differs. */
struct LoopSplitting
{
    bool onRenderThreads = true;  // false: every piece on the calling thread, one after another
    int pieceSamples = 0;         // samples per piece; 0: each loop's own size (whole loops when off)
                                  // pieces of a chosen size also split work that runs in stages
                                  // as finely as it goes, on the calling thread too
};

/** Piece sizes worth waking a thread for, tens of microseconds of work: loops that call the maths
    library for every sample, and loops that only stream through memory. */
constexpr int mathsPieceSamples = 2048;
constexpr int streamingPieceSamples = 65536;

/** Tests and benchmarks: renders split their loops like this from now on. */
void useLoopSplitting (LoopSplitting splitting);

/** The splitting that renders use; by default pieces of each loop's own size on the render threads. */
LoopSplitting currentLoopSplitting();

/** Calls work (begin, end) for pieces that together cover [0, numSamples) once, each of about
    minPieceSamples or more (unless a test chose another size), and returns when all are done. */
void forEachPiece (int numSamples, int minPieceSamples, const std::function<void (int begin, int end)>& work);

/** Calls work (0) .. work (numTasks - 1), each once and at the same time where threads are free,
    and returns when all are done. */
void forEachTask (int numTasks, const std::function<void (int task)>& work);

/** The threads that take part in forEachPiece and forEachTask: 1 when loops stay on the calling thread. */
int numLoopThreads();
