#include "BufferOperations.h"
#include "Filters.h"
#include "FinishingSteps.h"
#include "ReverbNetwork.h"
#include "RiserRender.h"
#include "SettingsBuilders.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testsignals;
using namespace testsettings;

namespace
{
    namespace Mode = RiserMode;
    namespace Character = RiserCharacter;
    namespace Grid = RiserGrid;

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    juce::AudioBuffer<float> testWord (int numSamples, double sampleRate)
    {
        return sineWithNoise (numSamples, sampleRate, 440.0, 1.3, 0.2f, 4321);
    }

    /** The delay build-up in reversed time, worked out from its definition: count passes of a
        one-pole low-pass and a 140 Hz high-pass, each scaled by the per-pass gain and laid one
        step further on. */
    juce::AudioBuffer<float> expectedDelay (const juce::AudioBuffer<float>& reversedWord, double sampleRate,
                                            int stepSamples, const RiserSettings& settings)
    {
        const int wordLength = reversedWord.getNumSamples();
        const int count = settings.count;
        auto output = silence (2, stepSamples * count + wordLength);
        juce::AudioBuffer<float> work (2, wordLength);

        for (int channel = 0; channel < 2; ++channel)
            work.copyFrom (channel, 0, reversedWord, channel, 0, wordLength);

        float u = settings.swell * 54.0f;
        u = 60.0f - u;
        u = -u;
        u = u / (float) count;
        const float passGain = std::pow (10.0f, u / 20.0f);

        OnePole lowPass;
        lowPass.setup (sampleRate, settings.swell * 7000.0f + 3500.0f);
        Biquad highPass;
        highPass.setup (sampleRate, 140.0, 0.7, true);

        for (int j = 1; j <= count; ++j)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                auto lp = lowPass;
                auto hp = highPass;
                lp.state = 0.0f;
                hp.reset();

                for (int i = 0; i < wordLength; ++i)
                    work.setSample (channel, i, hp.process (lp.process (work.getSample (channel, i))) * passGain);
            }

            const bool pingPong = settings.character == Character::pingPong;
            const float leftGain = j % 2 != 0 ? 1.0f : 0.18f;
            const float rightGain = j % 2 != 0 ? 0.18f : 1.0f;

            for (int i = 0; i < wordLength; ++i)
            {
                const float l = work.getSample (0, i);
                const float r = work.getSample (1, i);
                const float mid = (l + r) * 0.5f;
                const int at = j * stepSamples + i;
                output.setSample (0, at, output.getSample (0, at) + (pingPong ? mid * leftGain : l));
                output.setSample (1, at, output.getSample (1, at) + (pingPong ? mid * rightGain : r));
            }
        }

        return output;
    }

    /** The lengths a render must use, given as plain numbers. */
    struct Layout
    {
        // fadeIn is 10 ms, or half the riser if that is shorter. fadeOut is 1.5 ms when the riser
        // stops at the onset and 10 ms when it ends with the word. At 44100 Hz these are 441, 66
        // and 441 samples. tremoloPeriod is read only for character 3 and is 0 elsewhere.
        int stepSamples, fadeIn, fadeOut, tremoloPeriod;
    };

    /** The riser assembled step by step from its parts with the layout's numbers. */
    juce::AudioBuffer<float> expectedRiser (const juce::AudioBuffer<float>& word, double sampleRate,
                                            const RiserSettings& settings, const Layout& layout)
    {
        const int wordLength = word.getNumSamples();
        const int build = layout.stepSamples * settings.count;

        juce::AudioBuffer<float> reversed (word);
        sanitize (reversed);
        reverseChannels (reversed);

        auto wet = settings.mode == Mode::reverb ? renderReverb (reversed, sampleRate, build, settings)
                                                 : expectedDelay (reversed, sampleRate, layout.stepSamples, settings);
        reverseChannels (wet);

        const int length = settings.includeWord ? build + wordLength : build;
        juce::AudioBuffer<float> output (2, length);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, 0, wet, channel, 0, length);

        if (settings.includeWord)
        {
            for (int channel = 0; channel < 2; ++channel)
                output.addFrom (channel, build, word, channel, 0, wordLength);

            sanitize (output);
        }

        if (settings.character == Character::phone)
            applyPhone (output, sampleRate);
        else if (settings.character == Character::chorus)
            applyChorus (output, sampleRate);
        else if (settings.character == Character::tremolo)
            applyTremolo (output, build, layout.tremoloPeriod);
        else if (settings.character == Character::pingPong && settings.mode == Mode::reverb)
            applyPingPong (output, sampleRate, build, layout.stepSamples);

        applyHighPass (output, sampleRate, 80.0);
        applyTone (output, sampleRate, settings.tone);
        applyDrive (output, settings.drive);
        applyWidth (output, settings.width);
        applyFades (output, layout.fadeIn, layout.fadeOut);
        sanitize (output);
        normaliseToDb (output, settings.levelDb);
        return output;
    }

    // Turns a number of representable steps into an absolute tolerance for EXPECT_NEAR. Near 0.891
    // (-1 dB) neighbouring floats are 2^-24 apart, so 2 steps are about 1.2e-7; from 1.0 upwards
    // the spacing doubles.
    float ulpsAbove (float value, int ulps)
    {
        float next = value;

        for (int i = 0; i < ulps; ++i)
            next = std::nextafter (next, infinity);

        return next - value;
    }

    // Scans [start, end) and keeps the earliest index on a tie, because the comparison is strict.
    // An empty range returns start, which must then still be a valid index if the caller reads it.
    int loudestSample (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        int best = start;

        for (int i = start; i < end; ++i)
            if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
                best = i;

        return best;
    }

    // Mean sample index of channel 0, weighted by squared amplitude and counted from the start of
    // the buffer, not of the range. A silent range would give 0 / 0, so the range needs sound in
    // it.
    double energyCentre (const juce::AudioBuffer<float>& buffer, int start, int end)
    {
        double weighted = 0.0, total = 0.0;

        for (int i = start; i < end; ++i)
        {
            const double e = (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            weighted += e * i;
            total += e;
        }

        return weighted / total;
    }

    float peakIn (const juce::AudioBuffer<float>& buffer, int start, int end)
    {
        return std::abs (buffer.getSample (0, loudestSample (buffer, 0, start, end)));
    }
}

//==============================================================================
TEST (RiserRender, WordsWithoutSamplesOrWithOneChannelGiveTwoEmptyChannels)
{
    const juce::AudioBuffer<float> words[] = { silence (2, 0), noiseBurst (1, 2000, 44100.0), silence (0, 0) };

    for (const auto& word : words)
        for (const int mode : { Mode::reverb, Mode::delay })
        {
            const auto result = renderRiser (word, 44100.0, riser (mode, Character::classic, true));
            EXPECT_EQ (result.getNumChannels(), 2);
            EXPECT_EQ (result.getNumSamples(), 0);
        }
}

TEST (RiserRender, UnusableSampleRatesGiveTwoEmptyChannels)
{
    const auto word = testWord (2000, 44100.0);
    const double infinite = std::numeric_limits<double>::infinity();
    const double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), infinite, -infinite, 1.0e12 };

    for (const double rate : rates)
        for (const int mode : { Mode::reverb, Mode::delay })
        {
            const auto result = renderRiser (word, rate, riser (mode, Character::classic, true));
            EXPECT_EQ (result.getNumChannels(), 2) << rate;
            EXPECT_EQ (result.getNumSamples(), 0) << rate;
        }
}

//==============================================================================
TEST (RiserRender, BuildUpAndFinishingChainFollowTheGridAndTheFadeLengths)
{
    const struct
    {
        const char* name;
        double sampleRate;
        RiserSettings settings;
        Layout layout;
    } cases[] = {
        // 44100 x 15 / 140 = 4725 exactly.
        { "reverb 44.1k", 44100.0, riser (Mode::reverb, Character::classic, false), { 4725, 441, 66, 0 } },
        { "reverb 44.1k word", 44100.0, riser (Mode::reverb, Character::classic, true), { 4725, 441, 441, 0 } },
        { "delay 44.1k", 44100.0, riser (Mode::delay, Character::classic, false), { 4725, 441, 66, 0 } },
        // 48000 x 15 / 140 = 5142.86.
        { "reverb 48k", 48000.0, riser (Mode::reverb, Character::classic, false), { 5143, 480, 72, 0 } },
        { "delay 48k word", 48000.0, riser (Mode::delay, Character::classic, true), { 5143, 480, 480, 0 } },
        { "delay count 1 word", 44100.0, riser (Mode::delay, Character::classic, true, 1), { 4725, 441, 441, 0 } },
        // An odd step of 2 x 2362 + 1 pulses at 2362 samples in DELAY mode, at the step in REVERB mode.
        { "delay tremolo", 44100.0, riser (Mode::delay, Character::tremolo, true), { 4725, 441, 441, 2362 } },
        { "reverb tremolo", 44100.0, riser (Mode::reverb, Character::tremolo, false), { 4725, 441, 66, 4725 } },
        { "reverb ping-pong word", 44100.0, riser (Mode::reverb, Character::pingPong, true), { 4725, 441, 441, 0 } },
        { "delay ping-pong word", 44100.0, riser (Mode::delay, Character::pingPong, true), { 4725, 441, 441, 0 } },
        { "reverb phone", 44100.0, riser (Mode::reverb, Character::phone, true, 2), { 4725, 441, 441, 0 } },
        { "delay chorus", 44100.0, riser (Mode::delay, Character::chorus, false, 2), { 4725, 441, 66, 0 } },
        { "controls",
          44100.0,
          withControls (riser (Mode::delay, Character::classic, true, 4), 0.8f, 0.6f, 1.5f, 0.3f, -6.0f),
          { 4725, 441, 441, 0 } },
        { "controls reverb",
          48000.0,
          withControls (riser (Mode::reverb, Character::classic, false, 3), 0.1f, -0.7f, 0.4f, 1.0f, -12.0f),
          { 5143, 480, 72, 0 } },
        // 0.125 x 60 / 999 x 2/3 x 44100 = 220.72: a riser shorter than two fade-ins.
        { "999 bpm 1/32 triplet",
          44100.0,
          withTempo (riser (Mode::reverb, Character::classic, false, 1), 999.0, Grid::thirtySecond, false, true),
          { 221, 110, 66, 0 } },
        { "999 bpm 1/32 triplet delay",
          44100.0,
          withTempo (riser (Mode::delay, Character::classic, false, 1), 999.0, Grid::thirtySecond, false, true),
          { 221, 110, 66, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto word = testWord (6000, c.sampleRate);
        const auto& settings = c.settings;
        const int build = c.layout.stepSamples * settings.count;

        EXPECT_EQ (riserStepSamples (settings, c.sampleRate), c.layout.stepSamples) << c.name;

        const auto actual = renderRiser (word, c.sampleRate, settings);
        ASSERT_EQ (actual.getNumChannels(), 2) << c.name;
        ASSERT_EQ (actual.getNumSamples(), settings.includeWord ? build + 6000 : build) << c.name;

        const auto expected = expectedRiser (word, c.sampleRate, settings, c.layout);
        EXPECT_EQ (maxDifference (actual, expected), 0.0f) << c.name;
        EXPECT_GT (peak (actual), 0.05f) << c.name;
    }
}

TEST (RiserRender, StepsThatFallExactlyHalfWayRoundToTheEvenNeighbour)
{
    const struct
    {
        RiserSettings settings;
        double exactProduct;
        int stepSamples;
    } cases[] = {
        // 1/16 at 120 BPM
        { withTempo (riser (Mode::reverb, Character::classic, false, 2), 120.0, Grid::sixteenth), 5512.5, 5512 },
        // 1/8 dotted at 120 BPM
        { withTempo (riser (Mode::delay, Character::classic, false, 1), 120.0, Grid::eighth, true), 16537.5, 16538 },
    };

    const auto word = testWord (1500, 44100.0);

    for (const auto& c : cases)
    {
        ASSERT_EQ (stepSeconds (c.settings) * 44100.0, c.exactProduct);
        EXPECT_EQ (riserStepSamples (c.settings, 44100.0), c.stepSamples);

        const auto result = renderRiser (word, 44100.0, c.settings);
        EXPECT_EQ (result.getNumSamples(), c.stepSamples * c.settings.count);

        auto withWord = c.settings;
        withWord.includeWord = true;
        EXPECT_EQ (renderRiser (word, 44100.0, withWord).getNumSamples(), c.stepSamples * c.settings.count + 1500);
    }
}

TEST (RiserRender, ARiserOfOneSampleIsNotFaded)
{
    // At 100 Hz a 1/32 triplet at 999 BPM is half a sample: one step of 1 sample, and the
    // 10 ms fade-in would be 1 sample long.
    const auto settings = withTempo (riser (Mode::delay, Character::classic, false, 1), 999.0, Grid::thirtySecond,
                                     false, true);
    ASSERT_EQ (riserStepSamples (settings, 100.0), 1);

    const auto result = renderRiser (testWord (50, 100.0), 100.0, settings);
    ASSERT_EQ (result.getNumSamples(), 1);
    EXPECT_NEAR (peak (result), dbToGain (-1.0f), ulpsAbove (dbToGain (-1.0f), 2));
}

//==============================================================================
TEST (RiserRender, TheForwardWordStartsAtTheOnset)
{
    // A click at the word's first sample: in reversed time it enters the reverb last, so
    // nothing of the wet signal reaches the word's span and the click stands alone at T.
    constexpr double rate = 44100.0;
    const auto word = click (2, 3000, 0, 0.9f);
    const int build = 4725 * 8;

    const auto withWord = renderRiser (word, rate, riser (Mode::reverb, Character::classic, true));
    const auto withoutWord = renderRiser (word, rate, riser (Mode::reverb, Character::classic, false));
    ASSERT_EQ (withWord.getNumSamples(), build + 3000);
    ASSERT_EQ (withoutWord.getNumSamples(), build);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (loudestSample (withWord, channel, 0, withWord.getNumSamples()), build) << channel;
        EXPECT_NEAR (std::abs (withWord.getSample (channel, build)), dbToGain (-1.0f), 1.0e-6f) << channel;
    }

    // Up to the shorter fade-out the build-up is the same signal in both, up to the final level.
    const int loudest = loudestSample (withoutWord, 0, 0, build - 66);
    const float ratio = withWord.getSample (0, loudest) / withoutWord.getSample (0, loudest);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < build - 66; ++i)
            ASSERT_NEAR (withWord.getSample (channel, i), withoutWord.getSample (channel, i) * ratio, 2.0e-6f)
                << channel << ", sample " << i;

    // Both end on a fade that reaches 0.
    EXPECT_EQ (withoutWord.getSample (0, build - 1), 0.0f);
    EXPECT_EQ (withWord.getSample (0, build + 2999), 0.0f);
}

TEST (RiserRender, ASingleDelayRepeatSitsOneStepBeforeTheWordAtThePassGain)
{
    // A Hann-windowed 500 Hz burst shorter than a step: the repeat and the word do not overlap
    // and both filters leave 500 Hz almost untouched, so their peaks differ by the pass gain.
    constexpr double rate = 44100.0;
    constexpr int wordLength = 2000;
    constexpr int step = 4725;
    const auto word = hannSineBurst (2, wordLength, rate, 500.0, 0.7f);

    for (const float swell : { 0.0f, 0.5f, 1.0f })
    {
        auto settings = riser (Mode::delay, Character::classic, true, 1);
        settings.swell = swell;
        const auto result = renderRiser (word, rate, settings);
        ASSERT_EQ (result.getNumSamples(), step + wordLength);

        const float repeatDb = juce::Decibels::gainToDecibels (peakIn (result, 0, wordLength), -200.0f);
        const float wordDb = juce::Decibels::gainToDecibels (peakIn (result, step, step + wordLength), -200.0f);
        EXPECT_NEAR (repeatDb - wordDb, -(60.0f - 54.0f * swell), 0.3f) << swell;

        // The fades at both ends pull the centres in by a few samples; a misplaced repeat is
        // off by thousands.
        EXPECT_NEAR (energyCentre (result, step, step + wordLength) - energyCentre (result, 0, wordLength), step, 40.0)
            << swell;

        // Between the repeat's end and the onset there is only what the high-pass lets ring.
        EXPECT_LT (peakIn (result, wordLength + 400, step), peakIn (result, 0, wordLength) * 0.01f) << swell;
    }
}

TEST (RiserRender, PingPongInReverbModeAlternatesSidesEveryStep)
{
    constexpr int step = 4725;
    const auto result = renderRiser (testWord (4000, 44100.0), 44100.0,
                                     riser (Mode::reverb, Character::pingPong, false, 4));
    ASSERT_EQ (result.getNumSamples(), 4 * step);

    // The second half of each step, counted back from the onset: k = 0 left, 1 right, 2 left, 3 right.
    for (int k = 0; k < 4; ++k)
    {
        const int end = 4 * step - k * step - (k == 0 ? 66 : 0);
        const int start = 4 * step - k * step - step / 2;
        const double left = energy (result, 0, start, end - start);
        const double right = energy (result, 1, start, end - start);
        const bool leansLeft = k % 2 == 0;
        EXPECT_GT (leansLeft ? left / right : right / left, 8.0) << k;
    }
}

//==============================================================================
TEST (RiserRender, ThePeakLandsAtTheLevel)
{
    const auto word = testWord (3000, 44100.0);

    for (const float levelDb : { -1.0f, 0.0f, -6.0f, -24.0f })
        for (const int mode : { Mode::reverb, Mode::delay })
        {
            auto settings = riser (mode, Character::classic, mode == Mode::delay, 3);
            settings.levelDb = levelDb;
            const auto result = renderRiser (word, 44100.0, settings);
            const float target = dbToGain (levelDb);
            EXPECT_NEAR (peak (result), target, ulpsAbove (target, 2)) << levelDb << ", mode " << mode;
            EXPECT_NEAR (peak (result), std::pow (10.0, levelDb / 20.0), 1.0e-6) << levelDb << ", mode " << mode;
        }
}

TEST (RiserRender, SilenceStaysSilentAndQuietRisersKeepTheirLevel)
{
    for (const int mode : { Mode::reverb, Mode::delay })
        for (const bool includeWord : { false, true })
        {
            const auto result = renderRiser (silence (2, 2000), 44100.0,
                                             riser (mode, Character::chorus, includeWord, 2));
            EXPECT_EQ (result.getNumSamples(), 2 * 4725 + (includeWord ? 2000 : 0));
            EXPECT_EQ (peak (result), 0.0f) << mode << includeWord;
        }

    // A riser whose peak stays below 1e-6 is not brought up to the level.
    auto quiet = testWord (2000, 44100.0);
    quiet.applyGain (1.0e-8f);
    const auto result = renderRiser (quiet, 44100.0, riser (Mode::delay, Character::classic, true, 2));
    EXPECT_GT (peak (result), 0.0f);
    EXPECT_LT (peak (result), 1.0e-6f);
}

TEST (RiserRender, RendersAreBitIdenticalWhenRepeated)
{
    const auto word = testWord (2500, 44100.0);

    for (const int mode : { Mode::reverb, Mode::delay })
        for (int character = Character::classic; character < Character::numChoices; ++character)
        {
            const auto settings = withControls (riser (mode, character, true, 3), 0.7f, 0.3f, 1.3f, 0.2f, -3.0f);
            const auto first = renderRiser (word, 44100.0, settings);
            const auto second = renderRiser (word, 44100.0, settings);
            EXPECT_GT (first.getNumSamples(), 0);
            EXPECT_TRUE (bitIdentical (first, second)) << "mode " << mode << ", character " << character;
        }
}

//==============================================================================
TEST (RiserRender, CountsOutsideOneToSixteenRenderAsTheNearestEnd)
{
    // 1/32 at 200 BPM: 1653.75 samples, rounded to 1654.
    const auto word = testWord (1500, 44100.0);
    const struct
    {
        int count, clamped;
    } cases[] = {
        { 0, 1 },
        { -3, 1 },
        { std::numeric_limits<int>::min(), 1 },
        { 17, 16 },
        { std::numeric_limits<int>::max(), 16 },
    };

    for (const int mode : { Mode::reverb, Mode::delay })
        for (const auto& c : cases)
        {
            const auto classic = riser (mode, Character::classic, false, c.clamped);
            const auto reference = renderRiser (word, 44100.0, withTempo (classic, 200.0, Grid::thirtySecond));
            auto unclamped = classic;
            unclamped.count = c.count;
            const auto result = renderRiser (word, 44100.0, withTempo (unclamped, 200.0, Grid::thirtySecond));
            EXPECT_EQ (result.getNumSamples(), 1654 * c.clamped) << c.count;
            EXPECT_TRUE (bitIdentical (result, reference)) << "mode " << mode << ", count " << c.count;
        }
}

TEST (RiserRender, TemposOutsideTheirRangeRenderAsTheNearestEnd)
{
    const auto word = testWord (1500, 44100.0);
    const double nanBpm = std::numeric_limits<double>::quiet_NaN();
    const double infBpm = std::numeric_limits<double>::infinity();
    const struct
    {
        double bpm, clamped;
    } cases[] = { { nanBpm, 20.0 }, { -infBpm, 20.0 }, { 5.0, 20.0 }, { infBpm, 999.0 }, { 5000.0, 999.0 } };

    for (const auto& c : cases)
    {
        const auto delay = riser (Mode::delay, Character::classic, true, 2);
        const auto reference = renderRiser (word, 44100.0, withTempo (delay, c.clamped, Grid::sixteenth));
        const auto result = renderRiser (word, 44100.0, withTempo (delay, c.bpm, Grid::sixteenth));
        EXPECT_TRUE (bitIdentical (result, reference)) << c.bpm;
    }
}

TEST (RiserRender, ControlsOutsideTheirRangesRenderAsClampedCopies)
{
    using Field = float RiserSettings::*;
    const struct
    {
        const char* name;
        Field field;
        float value, expected;
    } cases[] = {
        { "levelDb nan", &RiserSettings::levelDb, notANumber, -1.0f },
        { "levelDb +inf", &RiserSettings::levelDb, infinity, 0.0f },
        { "levelDb -inf", &RiserSettings::levelDb, -infinity, -24.0f },
        { "levelDb 12", &RiserSettings::levelDb, 12.0f, 0.0f },
        { "levelDb -80", &RiserSettings::levelDb, -80.0f, -24.0f },
        { "swell nan", &RiserSettings::swell, notANumber, 0.5f },
        { "swell +inf", &RiserSettings::swell, infinity, 1.0f },
        { "swell -inf", &RiserSettings::swell, -infinity, 0.0f },
        { "swell 3", &RiserSettings::swell, 3.0f, 1.0f },
        { "swell -0.5", &RiserSettings::swell, -0.5f, 0.0f },
        { "tone nan", &RiserSettings::tone, notANumber, 0.0f },
        { "tone +inf", &RiserSettings::tone, infinity, 1.0f },
        { "tone -inf", &RiserSettings::tone, -infinity, -1.0f },
        { "tone 4", &RiserSettings::tone, 4.0f, 1.0f },
        { "tone -2", &RiserSettings::tone, -2.0f, -1.0f },
        { "width nan", &RiserSettings::width, notANumber, 1.0f },
        { "width +inf", &RiserSettings::width, infinity, 2.0f },
        { "width -inf", &RiserSettings::width, -infinity, 0.0f },
        { "width 9", &RiserSettings::width, 9.0f, 2.0f },
        { "width -1", &RiserSettings::width, -1.0f, 0.0f },
        { "drive nan", &RiserSettings::drive, notANumber, 0.0f },
        { "drive +inf", &RiserSettings::drive, infinity, 1.0f },
        { "drive -inf", &RiserSettings::drive, -infinity, 0.0f },
        { "drive 5", &RiserSettings::drive, 5.0f, 1.0f },
        { "drive -1", &RiserSettings::drive, -1.0f, 0.0f },
    };

    const auto word = testWord (1500, 44100.0);

    for (const auto& c : cases)
    {
        auto bad = withControls (riser (Mode::reverb, Character::classic, true, 2), 0.3f, 0.2f, 1.2f, 0.1f, -2.0f);
        bad.*c.field = c.value;
        EXPECT_EQ (clampedSettings (bad).*c.field, c.expected) << c.name;

        for (const int mode : { Mode::reverb, Mode::delay })
        {
            bad.mode = mode;
            auto good = bad;
            good.*c.field = c.expected;

            const auto result = renderRiser (word, 44100.0, bad);
            EXPECT_TRUE (allFinite (result)) << c.name << ", mode " << mode;
            EXPECT_TRUE (bitIdentical (result, renderRiser (word, 44100.0, good))) << c.name << ", mode " << mode;
        }
    }
}

TEST (RiserRender, NonFiniteWordSamplesNeverReachTheRiser)
{
    auto word = testWord (2000, 44100.0);
    auto cleaned = word;
    const struct
    {
        int channel, sample;
        float value;
    } bad[] = {
        { 0, 0, notANumber }, { 1, 10, infinity }, { 0, 700, -infinity }, { 1, 700, notANumber }, { 0, 1999, infinity },
    };

    for (const auto& b : bad)
    {
        word.setSample (b.channel, b.sample, b.value);
        cleaned.setSample (b.channel, b.sample, 0.0f);
    }

    for (const int mode : { Mode::reverb, Mode::delay })
        for (const bool includeWord : { false, true })
        {
            const auto result = renderRiser (word, 44100.0, riser (mode, Character::classic, includeWord, 2));
            ASSERT_EQ (result.getNumSamples(), 2 * 4725 + (includeWord ? 2000 : 0));
            EXPECT_TRUE (allFinite (result)) << mode << includeWord;
            EXPECT_NEAR (peak (result), dbToGain (-1.0f), 1.0e-6f) << mode << includeWord;

            const auto fromCleaned = renderRiser (cleaned, 44100.0, riser (mode, Character::classic, includeWord, 2));

            if (! includeWord)
            {
                // Only the cleaned copy is heard.
                EXPECT_TRUE (bitIdentical (result, fromCleaned)) << mode;
            }
            else
            {
                // The bad samples are dropped where they land; the rest of the word is still there.
                for (int channel = 0; channel < 2; ++channel)
                {
                    const double kept = energy (result, channel, 2 * 4725, 2000);
                    const double clean = energy (fromCleaned, channel, 2 * 4725, 2000);
                    EXPECT_NEAR (kept / clean, 1.0, 0.1) << mode << ", channel " << channel;
                }
            }
        }
}

TEST (RiserRender, PhoneStaysFiniteAtVeryLowSampleRates)
{
    for (const double rate : { 4000.0, 6400.0 })
        for (const int mode : { Mode::reverb, Mode::delay })
        {
            const auto result = renderRiser (testWord ((int) (rate * 0.3), rate), rate,
                                             riser (mode, Character::phone, true, 4));
            ASSERT_GT (result.getNumSamples(), 0);
            EXPECT_TRUE (allFinite (result)) << rate << ", mode " << mode;
            EXPECT_NEAR (peak (result), dbToGain (-1.0f), 1.0e-6f) << rate << ", mode " << mode;
        }
}

TEST (RiserRender, ChannelsBeyondTheSecondAreIgnored)
{
    const auto stereo = testWord (1800, 44100.0);
    juce::AudioBuffer<float> wide (4, 1800);

    for (int channel = 0; channel < 2; ++channel)
        wide.copyFrom (channel, 0, stereo, channel, 0, 1800);

    const auto extra = noiseBurst (2, 1800, 44100.0, 0.0, 5.0f, 77);
    wide.copyFrom (2, 0, extra, 0, 0, 1800);
    wide.copyFrom (3, 0, extra, 1, 0, 1800);
    wide.setSample (3, 5, notANumber);

    for (const int mode : { Mode::reverb, Mode::delay })
        for (const bool includeWord : { false, true })
        {
            const auto settings = riser (mode, Character::pingPong, includeWord, 2);
            const auto result = renderRiser (wide, 44100.0, settings);
            EXPECT_EQ (result.getNumChannels(), 2);
            EXPECT_TRUE (bitIdentical (result, renderRiser (stereo, 44100.0, settings))) << mode << includeWord;
        }
}
