#pragma once

#include "RiserSettings.h"

#include <gtest/gtest.h>

namespace testsettings
{
    /** Expects every field to hold its parameter's default: REVERB, 8 steps of 1/16 at 140 BPM, CLASSIC,
        swell 0.5, tone 0, width 1, drive 0, no word, -1 dBFS. */
    inline void expectParameterDefaults (const RiserSettings& settings)
    {
        EXPECT_EQ (settings.mode, RiserMode::reverb);
        EXPECT_EQ (settings.count, 8);
        EXPECT_EQ (settings.grid, RiserGrid::sixteenth);
        EXPECT_FALSE (settings.dotted);
        EXPECT_FALSE (settings.triplet);
        EXPECT_EQ (settings.bpm, 140.0);
        EXPECT_EQ (settings.character, RiserCharacter::classic);
        EXPECT_EQ (settings.swell, 0.5f);
        EXPECT_EQ (settings.tone, 0.0f);
        EXPECT_EQ (settings.width, 1.0f);
        EXPECT_EQ (settings.drive, 0.0f);
        EXPECT_FALSE (settings.includeWord);
        EXPECT_EQ (settings.levelDb, -1.0f);
    }
}  // namespace testsettings
