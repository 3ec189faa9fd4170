#pragma once

#include "InstructionSets.h"

#include <array>

/** Where a modulated read lands inside a line of lineSize samples. Adding lineSize to a tiny
    negative position can round to lineSize itself, one past the last sample: that wraps to 0. */
inline float wrappedReadPosition (float position, float lineSize)
{
    while (position < 0.0f)
        position += lineSize;

    if (position >= lineSize)
        position -= lineSize;

    return position;
}

/** The eight delay lines of the reverb network as the block kernels run them: their memories,
    positions and filter states in flat arrays. */
struct ReverbLines
{
    static constexpr int numLines = 8;

    std::array<float*, numLines> memories {};
    std::array<int, numLines> sizes {};      // samples of each memory
    std::array<float, numLines> lengths {};  // nominal delay of each line in samples
    std::array<int, numLines> writePositions {};
    std::array<float, numLines> feedbackGains {};
    std::array<float, numLines> dampStates {};
    float dampCoefficient = 0.0f;

    // Whether a modulated read position may need more than one lap of its line to become
    // non-negative: only when the modulation's depth comes near the spare samples of each line.
    bool lapsMayNotSuffice = true;
};

/** The most samples that one call of a block kernel takes. */
constexpr int reverbBlockSamples = 128;

/** The modulation offsets depth x sin (phase) of one block: each line's for the block's samples, and
    those of a block further on (numLines runs of reverbBlockSamples, one after another), which the
    kernels fetch into the cache ahead of their use. */
struct BlockOffsets
{
    std::array<const float*, ReverbLines::numLines> lines {};
    const float* upcoming = nullptr;
};

/** Runs numSamples (1 to reverbBlockSamples) samples through the lines, with diffused the diffused
    input; the outputs go to left and right. Every sample is the one the sample-by-sample network
    gives. */
using ReverbBlockKernel = void (*) (ReverbLines& lines, const BlockOffsets& offsets, const float* diffused, float* left,
                                    float* right, int numSamples);

/** The block kernel built for this instruction set. */
ReverbBlockKernel reverbBlockKernel (InstructionSet set);
