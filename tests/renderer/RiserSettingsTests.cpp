#include <gtest/gtest.h>

#include "RiserSettings.h"
#include "SettingsBuilders.h"
#include "SettingsExpectations.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr float notANumberF = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinityF = std::numeric_limits<float>::infinity();

    RiserSettings gridSettings (int grid, bool dotted, bool triplet, double bpm)
    {
        return testsettings::withTempo ({}, bpm, grid, dotted, triplet);
    }
}

TEST (RiserSettings, DefaultsAreTheParameterDefaults)
{
    const RiserSettings settings;

    testsettings::expectParameterDefaults (settings);
}

TEST (RiserSettings, StepSecondsIsExactForEveryGridAndModifier)
{
    // Expected values follow the order beats x modifier x (60 / bpm), all in double.
    const double beat140 = 60.0 / 140.0;

    struct Case
    {
        int grid;
        bool dotted, triplet;
        double bpm;
        double expected;
    };

    // stepSeconds limits the tempo itself: 10, -140 and NaN BPM all count as 20, so a quarter note
    // lasts 60 / 20 = 3 seconds. Dotted wins when both modifiers are set, and a grid outside 0 to
    // 3 counts as 1/32. The comparison is exact, so the factors have to be multiplied in the order
    // given above.
    const Case cases[] = {
        { 0, false, false, 140.0, beat140 },
        { 1, false, false, 140.0, 0.5 * beat140 },
        { 2, false, false, 140.0, 0.25 * beat140 },
        { 3, false, false, 140.0, 0.125 * beat140 },
        { 2, true, false, 140.0, 0.25 * 1.5 * beat140 },
        { 2, false, true, 140.0, 0.25 * (2.0 / 3.0) * beat140 },
        { 2, true, true, 140.0, 0.25 * 1.5 * beat140 },
        { 0, false, true, 97.0, 1.0 * (2.0 / 3.0) * (60.0 / 97.0) },
        { 1, true, false, 137.0, 0.5 * 1.5 * (60.0 / 137.0) },
        { 0, false, false, 10.0, 3.0 },
        { 0, false, false, 20.0, 3.0 },
        { 0, false, false, -140.0, 3.0 },
        { 0, false, false, notANumber, 3.0 },
        { 0, false, false, -infinity, 3.0 },
        { 3, true, false, notANumber, 0.125 * 1.5 * 3.0 },
        { 7, false, false, 140.0, 0.125 * beat140 },
        { -1, false, false, 140.0, 0.125 * beat140 },
        { 2, false, false, 999.0, 0.25 * (60.0 / 999.0) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepSeconds (gridSettings (c.grid, c.dotted, c.triplet, c.bpm)), c.expected)
            << "grid " << c.grid << " dotted " << c.dotted << " triplet " << c.triplet << " bpm " << c.bpm;
}

TEST (RiserSettings, DisplayNames)
{
    const std::pair<int, std::string> modes[] = {
        { 0, "REVERB" },
        { 1, "DELAY" },
        { 2, "?" },
        { -1, "?" },
    };

    for (const auto& [mode, name] : modes)
        EXPECT_STREQ (modeName (mode), name.c_str()) << "mode " << mode;

    const std::pair<int, std::string> grids[] = {
        { 0, "1/4" }, { 1, "1/8" }, { 2, "1/16" }, { 3, "1/32" }, { 4, "?" }, { 7, "?" }, { -1, "?" },
    };

    for (const auto& [grid, name] : grids)
        EXPECT_STREQ (gridName (grid), name.c_str()) << "grid " << grid;

    const std::pair<int, std::string> characters[] = {
        { 0, "CLASSIC" },   { 1, "PHONE" }, { 2, "CHORUS" }, { 3, "TREMOLO" },
        { 4, "PING-PONG" }, { 5, "?" },     { -1, "?" },
    };

    for (const auto& [character, name] : characters)
        EXPECT_STREQ (characterName (character), name.c_str()) << "character " << character;
}

TEST (RiserSettings, ClampedSettingsLimitsTheContinuousControls)
{
    struct Control
    {
        const char* name;
        float RiserSettings::*field;
        float low, high, fallback;
    };

    const Control controls[] = {
        { "swell", &RiserSettings::swell, 0.0f, 1.0f, 0.5f },
        { "tone", &RiserSettings::tone, -1.0f, 1.0f, 0.0f },
        { "width", &RiserSettings::width, 0.0f, 2.0f, 1.0f },
        { "drive", &RiserSettings::drive, 0.0f, 1.0f, 0.0f },
        { "levelDb", &RiserSettings::levelDb, -24.0f, 0.0f, -1.0f },
    };

    for (const auto& control : controls)
    {
        const float mid = 0.5f * (control.low + control.high) + 0.125f;

        const std::pair<float, float> inputs[] = {
            { notANumberF, control.fallback },   { infinityF, control.high },
            { -infinityF, control.low },         { control.high + 3.0f, control.high },
            { control.low - 3.0f, control.low }, { control.low, control.low },
            { control.high, control.high },      { mid, mid },
        };

        for (const auto& [input, expected] : inputs)
        {
            RiserSettings settings;
            settings.*control.field = input;
            EXPECT_EQ (clampedSettings (settings).*control.field, expected) << control.name << " " << input;
        }
    }
}

TEST (RiserSettings, ClampedSettingsLimitsCountAndBpm)
{
    const std::pair<int, int> counts[] = {
        { 0, 1 },   { -5, 1 },  { std::numeric_limits<int>::min(), 1 },  { 1, 1 }, { 9, 9 },
        { 16, 16 }, { 17, 16 }, { std::numeric_limits<int>::max(), 16 },
    };

    for (const auto& [input, expected] : counts)
    {
        RiserSettings settings;
        settings.count = input;
        EXPECT_EQ (clampedSettings (settings).count, expected) << "count " << input;
    }

    const std::pair<double, double> bpms[] = {
        { notANumber, 20.0 }, { 10.0, 20.0 },   { -infinity, 20.0 }, { 20.0, 20.0 },
        { 123.4, 123.4 },     { 999.0, 999.0 }, { 1000.0, 999.0 },   { infinity, 999.0 },
    };

    for (const auto& [input, expected] : bpms)
    {
        RiserSettings settings;
        settings.bpm = input;
        EXPECT_EQ (clampedSettings (settings).bpm, expected) << "bpm " << input;
    }
}

TEST (RiserSettings, ClampedSettingsKeepsChoicesAndFlags)
{
    // Out-of-range choices have to survive clamping, because replacing them here would hide them
    // from the functions that give them a meaning, such as gridName with its "?". Dotted and
    // triplet may both stay set; stepSeconds decides between them.
    RiserSettings settings;
    settings.mode = 5;
    settings.grid = 7;
    settings.character = -3;
    settings.dotted = true;
    settings.triplet = true;
    settings.includeWord = true;

    const auto clamped = clampedSettings (settings);

    EXPECT_EQ (clamped.mode, 5);
    EXPECT_EQ (clamped.grid, 7);
    EXPECT_EQ (clamped.character, -3);
    EXPECT_TRUE (clamped.dotted);
    EXPECT_TRUE (clamped.triplet);
    EXPECT_TRUE (clamped.includeWord);
}

TEST (RiserSettings, UsableSampleRates)
{
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        EXPECT_TRUE (isUsableSampleRate (rate)) << rate;

    const double largest = std::numeric_limits<double>::max();

    // The last two rates are finite and positive, so there has to be an upper limit as well. The
    // tables place it somewhere above 384000 and at or below 1.0e9.
    for (double rate : { 0.0, -0.0, -44100.0, notANumber, infinity, -infinity, 1.0e9, largest })
        EXPECT_FALSE (isUsableSampleRate (rate)) << rate;
}
