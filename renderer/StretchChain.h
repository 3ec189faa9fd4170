#pragma once

#include <functional>
#include <vector>

/** One step of a chain that runs over a buffer in stretches, in place on the samples [begin, end).
    A sequential step carries state from one stretch into the next, so it takes them in order and
    one at a time; any other step takes each stretch independently. */
struct ChainStep
{
    std::function<void (int begin, int end)> run;
    bool sequential = false;
    bool light = false;  // a stretch costs little next to waking a thread for it
};

/** Runs every step over every stretch of stretchSamples of [0, numSamples), each stretch through
    the steps in their order, on the render threads: a stretch moves on to the next step as soon as
    the step before is done with it, so that later steps work on early stretches while earlier
    steps work on later ones. Returns when the last step is done with the last stretch. One thread
    alone runs the whole chain. */
void runChainInStretches (int numSamples, int stretchSamples, const std::vector<ChainStep>& steps);
