#pragma once

#include "Filters.h"
#include "InstructionSets.h"

/** One repeat's filters on both channels, their states carried from one run to the next, and its
    channel gains. */
struct PassFilters
{
    OnePole lowPasses[2];
    Biquad highPasses[2];
    float leftGain = 1.0f;  // of the mid signal, in PING-PONG only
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
    bool pingPong;
};

/** The most repeats that one run of runPasses takes at once; with more, their states no longer
    fit the registers. */
constexpr int maxPassesPerRun = 3;

/** numPasses (1 to maxPassesPerRun) repeats, each over numSteps samples of the copy from its own
    first index, in place, each adding what it leaves to the output from outputStart on, in the
    order of the repeats: per sample, the low-pass, the high-pass and the gain of one pass, then
    the left and right values (in PING-PONG the mid times each side's gain) added to the output.
    Every set gives the same samples. */
void runPasses (InstructionSet set, const PassTarget& target, PassFilters* passes, int numPasses,
                const int* firstIndices, int numSteps, int outputStart);
