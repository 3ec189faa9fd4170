#pragma once

#include <cmath>

/** The sample rates at which a word from a file or a saved state is taken: anything else is a
    damaged header or state, and would make lengths in seconds absurd. */
inline bool isUsableWordRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate >= 8000.0 && sampleRate <= 384000.0;
}
