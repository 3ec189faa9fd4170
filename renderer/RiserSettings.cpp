#include "RiserSettings.h"

#include <cmath>

namespace
{
    // With at most 16 steps this bounds the build-up: a dotted 1/4 at 20 bpm lasts 4.5 s, and 16
    // of them 72 s.
    constexpr double minimumBpm = 20.0;
    constexpr double maximumBpm = 999.0;

    // Above any converter's rate; keeps a 72 s build-up and the reverb's lines within int and memory.
    constexpr double maximumSampleRate = 1.0e6;

    float clampedOrDefault (float value, float low, float high, float fallback)
    {
        // Tested first because jlimit only compares, and a NaN would pass through it unchanged.
        // Infinities end at the nearer limit.
        if (std::isnan (value))
            return fallback;

        return juce::jlimit (low, high, value);
    }
}

double stepSeconds (const RiserSettings& settings)
{
    const double beats = settings.grid == RiserGrid::quarter     ? 1.0
                         : settings.grid == RiserGrid::eighth    ? 0.5
                         : settings.grid == RiserGrid::sixteenth ? 0.25
                                                                 : 0.125;

    const double bpm = std::isnan (settings.bpm) ? minimumBpm : std::max (settings.bpm, minimumBpm);
    const double secondsPerBeat = 60.0 / bpm;

    if (settings.dotted)
        return beats * 1.5 * secondsPerBeat;

    if (settings.triplet)
        return beats * (2.0 / 3.0) * secondsPerBeat;

    return beats * secondsPerBeat;
}

const char* modeName (int mode)
{
    switch (mode)
    {
        case RiserMode::reverb: return "REVERB";
        case RiserMode::delay: return "DELAY";
        default: return "?";
    }
}

const char* gridName (int grid)
{
    switch (grid)
    {
        case RiserGrid::quarter: return "1/4";
        case RiserGrid::eighth: return "1/8";
        case RiserGrid::sixteenth: return "1/16";
        case RiserGrid::thirtySecond: return "1/32";
        default: return "?";
    }
}

const char* characterName (int character)
{
    switch (character)
    {
        case RiserCharacter::classic: return "CLASSIC";
        case RiserCharacter::phone: return "PHONE";
        case RiserCharacter::chorus: return "CHORUS";
        case RiserCharacter::tremolo: return "TREMOLO";
        case RiserCharacter::pingPong: return "PING-PONG";
        default: return "?";
    }
}

RiserSettings clampedSettings (const RiserSettings& settings)
{
    const RiserSettings defaults;
    auto result = settings;

    result.count = juce::jlimit (1, 16, settings.count);
    result.bpm = std::isnan (settings.bpm) ? minimumBpm : juce::jlimit (minimumBpm, maximumBpm, settings.bpm);
    result.swell = clampedOrDefault (settings.swell, 0.0f, 1.0f, defaults.swell);
    result.tone = clampedOrDefault (settings.tone, -1.0f, 1.0f, defaults.tone);
    result.width = clampedOrDefault (settings.width, 0.0f, 2.0f, defaults.width);
    result.drive = clampedOrDefault (settings.drive, 0.0f, 1.0f, defaults.drive);
    result.levelDb = clampedOrDefault (settings.levelDb, -24.0f, 0.0f, defaults.levelDb);
    return result;
}

bool isUsableSampleRate (double sampleRate)
{
    // NaN fails both comparisons, infinity the second.
    return sampleRate > 0.0 && sampleRate <= maximumSampleRate;
}
