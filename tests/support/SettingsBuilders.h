#pragma once

#include "RiserSettings.h"

/** Riser settings for tests and benchmarks: the defaults with the named fields changed. */
namespace testsettings
{
    inline RiserSettings riser (int mode, int character, bool includeWord, int count = 8)
    {
        RiserSettings settings;
        settings.mode = mode;
        settings.character = character;
        settings.includeWord = includeWord;
        settings.count = count;
        return settings;
    }

    inline RiserSettings withTempo (RiserSettings settings, double bpm, int grid, bool dotted = false,
                                    bool triplet = false)
    {
        settings.bpm = bpm;
        settings.grid = grid;
        settings.dotted = dotted;
        settings.triplet = triplet;
        return settings;
    }

    inline RiserSettings withControls (RiserSettings settings, float swell, float tone, float width, float drive,
                                       float levelDb)
    {
        settings.swell = swell;
        settings.tone = tone;
        settings.width = width;
        settings.drive = drive;
        settings.levelDb = levelDb;
        return settings;
    }

    /** Tone and drive away from their defaults, so that the tone filter and the saturation both
        take part in the render. */
    inline RiserSettings toned (RiserSettings settings)
    {
        settings.tone = 0.5f;
        settings.drive = 0.3f;
        return settings;
    }
}  // namespace testsettings
