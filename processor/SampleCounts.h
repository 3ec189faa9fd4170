#pragma once

#include <cmath>
#include <limits>

/** A length or position in samples from a product in double, truncated toward zero. Rates and
    lengths come from hosts and files, so a product that is not a number counts as 0 and one
    beyond the range of int stops at its ends instead of overflowing the conversion. */
inline int toSampleCount (double samples)
{
    if (std::isnan (samples))
        return 0;

    if (samples >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (samples <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) samples;
}
