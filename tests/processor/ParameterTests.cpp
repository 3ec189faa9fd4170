#include "CaldervaneProcessor.h"

#include <gtest/gtest.h>

TEST (Parameters, NewProcessorRendersWithTheDefaults)
{
    CaldervaneProcessor processor;
    const auto settings = processor.getRenderSettings();

    EXPECT_EQ (processor.getTempoSource(), TempoSource::knob);
    EXPECT_EQ (processor.getCurrentTempo(), 140.0);
    EXPECT_EQ (settings.mode, 0);
    EXPECT_EQ (settings.count, 8);
    EXPECT_EQ (settings.grid, 2);
    EXPECT_EQ (settings.levelDb, -1.0f);
    EXPECT_FALSE (processor.needsRender.load());
}
