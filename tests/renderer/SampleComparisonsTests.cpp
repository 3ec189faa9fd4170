#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testsignals;

// The comparisons every suite bounds its results with: a NaN anywhere must fail the bound, not be
// passed over.
TEST (SampleComparisons, ANotANumberSampleFailsEveryBound)
{
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const auto clean = fromSamples ({ 0.25f, -0.5f, 0.125f });

    for (int position = 0; position < 3; ++position)
    {
        auto spoilt = clean;
        spoilt.setSample (0, position, notANumber);

        EXPECT_TRUE (std::isnan (peak (spoilt))) << position;
        EXPECT_TRUE (std::isnan (maxDifference (spoilt, clean))) << position;
        EXPECT_TRUE (std::isnan (maxDifference (clean, spoilt))) << position;
    }

    EXPECT_EQ (peak (clean), 0.5f);
    EXPECT_EQ (maxDifference (clean, fromSamples ({ 0.25f, 0.5f, 0.125f })), 1.0f);
    EXPECT_EQ (maxDifference (clean, fromSamples ({ 0.25f, -0.5f })), std::numeric_limits<float>::infinity());
}
