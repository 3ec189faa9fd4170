/*
 * Checks sanitize, peakMagnitude, normaliseToDb, reverseChannels and dbToGain against results
 * worked out here. Most comparisons are exact, so a change in the order of float operations in the
 * tested code can fail them. Several tests pass buffers whose samples are non-zero although JUCE's
 * clear flag is set, because JUCE's own operations trust that flag and skip the samples.
 */
#include <gtest/gtest.h>

#include "BufferOperations.h"
#include "TestSignals.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr float notANumberF = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinityF = std::numeric_limits<float>::infinity();

    // Two channels of distinct, non-repeating values.
    juce::AudioBuffer<float> distinctStereo (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            // Channel 0 climbs from 0.01 and channel 1 falls from -0.006, so the signs differ and
            // a swapped channel or misplaced sample cannot match by chance.
            buffer.setSample (0, i, 0.01f * (float) (i + 1));
            buffer.setSample (1, i, -0.003f * (float) (i * i + 2));
        }

        return buffer;
    }
}

TEST (BufferOperations, SanitizeReplacesOnlyNonFiniteSamples)
{
    const auto original = distinctStereo (16);
    auto buffer = original;
    buffer.setSample (0, 3, infinityF);
    buffer.setSample (1, 5, notANumberF);
    // Index 15 is the last sample, so a loop ending one short would miss it.
    buffer.setSample (1, 15, -infinityF);

    EXPECT_EQ (sanitize (buffer), 3);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 16; ++i)
        {
            const bool replaced = (channel == 0 && i == 3) || (channel == 1 && (i == 5 || i == 15));
            EXPECT_EQ (buffer.getSample (channel, i), replaced ? 0.0f : original.getSample (channel, i))
                << "channel " << channel << " sample " << i;
        }

    // The first call wrote finite zeros, and the count is for one call only, so a second call
    // finds nothing.
    EXPECT_EQ (sanitize (buffer), 0);

    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_EQ (sanitize (empty), 0);

    // A NaN the clear flag would hide from JUCE's own operations is still found.
    auto flagged = testsignals::flaggedClearCopy (testsignals::click (1, 8, 6, notANumberF));
    EXPECT_EQ (sanitize (flagged), 1);
    EXPECT_EQ (flagged.getSample (0, 6), 0.0f);
}

TEST (BufferOperations, PeakMagnitudeSeesEveryChannelAndNonFiniteValues)
{
    auto buffer = testsignals::silence (2, 10);
    buffer.setSample (0, 2, 0.25f);
    buffer.setSample (1, 7, -0.75f);
    EXPECT_EQ (peakMagnitude (buffer), 0.75f);

    // The peak must come from the samples themselves: AudioBuffer::getMagnitude would answer 0 for
    // a flagged buffer.
    EXPECT_EQ (peakMagnitude (testsignals::flaggedClearCopy (buffer)), 0.75f);

    buffer.setSample (0, 9, -infinityF);
    EXPECT_EQ (peakMagnitude (buffer), infinityF);

    // The buffer now holds both -infinity and NaN, and NaN must win. A running std::max (peak, x)
    // would drop it, since comparisons with NaN are false.
    buffer.setSample (1, 0, notANumberF);
    EXPECT_TRUE (std::isnan (peakMagnitude (buffer)));

    EXPECT_EQ (peakMagnitude (juce::AudioBuffer<float> (2, 0)), 0.0f);
}

TEST (BufferOperations, NormaliseToDbScalesThePeakToTheLevel)
{
    auto buffer = distinctStereo (12);
    // Shrinks the fill so that the -0.5 set below is the peak: channel 1 otherwise reaches 0.003 *
    // 123 * 0.1, about 0.037.
    juce::FloatVectorOperations::multiply (buffer.getWritePointer (0), 0.1f, 12);
    juce::FloatVectorOperations::multiply (buffer.getWritePointer (1), 0.1f, 12);
    buffer.setSample (1, 4, -0.5f);
    const auto original = buffer;

    normaliseToDb (buffer, -6.0f);

    // Target level over measured peak: 0.5012 / 0.5 is about 1.0024. It is formed as one factor
    // before multiplying, which the exact comparison below depends on.
    const float gain = powf (10.0f, -6.0f / 20.0f) / 0.5f;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (buffer.getSample (channel, i), original.getSample (channel, i) * gain)
                << "channel " << channel << " sample " << i;

    // Exact because dividing and multiplying by 0.5 does not round.
    EXPECT_EQ (buffer.getSample (1, 4), -powf (10.0f, -6.0f / 20.0f));
}

TEST (BufferOperations, NormaliseToDbLeavesSilentAndNonFiniteBuffersAlone)
{
    auto silent = testsignals::silence (2, 64);
    normaliseToDb (silent, -1.0f);
    EXPECT_TRUE (testsignals::bitIdentical (silent, testsignals::silence (2, 64)));

    // Just under the 1e-6 threshold, and negative so that the level has to be taken from the
    // magnitude.
    const auto quiet = testsignals::click (2, 64, 10, -0.9e-6f);
    auto quietCopy = quiet;
    normaliseToDb (quietCopy, -1.0f);
    EXPECT_TRUE (testsignals::bitIdentical (quietCopy, quiet));

    // 1e-6 itself is loud enough.
    auto threshold = testsignals::click (1, 8, 3, 1.0e-6f);
    normaliseToDb (threshold, 0.0f);
    // The expected value keeps both roundings, first the reciprocal and then the product, instead
    // of assuming exactly 1.
    EXPECT_EQ (threshold.getSample (0, 3), 1.0e-6f * (1.0f / 1.0e-6f));

    for (float bad : { notANumberF, infinityF, -infinityF })
    {
        auto buffer = distinctStereo (8);
        buffer.setSample (1, 2, bad);
        const auto before = buffer;
        normaliseToDb (buffer, -1.0f);
        // Bits are compared because NaN is not equal to itself, so an ordinary comparison would
        // fail on an untouched buffer.
        EXPECT_TRUE (testsignals::bitIdentical (buffer, before)) << bad;
    }
}

TEST (BufferOperations, NormaliseToDbMeasuresABufferFlaggedAsCleared)
{
    auto buffer = testsignals::flaggedClearCopy (testsignals::click (2, 32, 20, 0.25f));
    // Asking a JUCE buffer for a write pointer drops the flag, so this confirms it is still set
    // when the call is made.
    ASSERT_TRUE (buffer.hasBeenCleared());

    normaliseToDb (buffer, 0.0f);

    EXPECT_EQ (buffer.getSample (0, 20), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 20), 1.0f);
}

TEST (BufferOperations, ReverseChannelsReversesEveryChannel)
{
    // Lengths 0 and 1 have nothing to swap, 7 has a middle sample that stays in place, and 2 and 8
    // are made up of whole pairs.
    for (int numSamples : { 0, 1, 2, 7, 8 })
    {
        const auto original = distinctStereo (numSamples);
        auto buffer = original;
        reverseChannels (buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, numSamples - 1 - i))
                    << numSamples << " samples, channel " << channel << " sample " << i;
    }
}

TEST (BufferOperations, ReverseChannelsIgnoresJucesClearFlag)
{
    // juce::AudioBuffer::reverse() does nothing to a buffer flagged as cleared.
    const auto original = distinctStereo (9);
    auto flagged = testsignals::flaggedClearCopy (original);
    ASSERT_TRUE (flagged.hasBeenCleared());
    // Confirms that real samples sit behind the flag; with zeros there the reversal would prove
    // nothing.
    ASSERT_EQ (flagged.getSample (0, 0), original.getSample (0, 0));

    reverseChannels (flagged);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (flagged.getSample (channel, i), original.getSample (channel, 8 - i))
                << "channel " << channel << " sample " << i;

    auto cleared = testsignals::silence (2, 9);
    reverseChannels (cleared);
    EXPECT_TRUE (testsignals::bitIdentical (cleared, testsignals::silence (2, 9)));
}

TEST (BufferOperations, DbToGainIsTheFloatPowerOfTen)
{
    // Also far below -100 dB, where juce::Decibels::decibelsToGain returns 0.
    for (float db : { -150.0f, -120.0f, -100.5f, -60.0f, -24.0f, -6.0f, -1.0f, -0.1f, 0.0f, 0.7f, 6.0f })
        EXPECT_EQ (dbToGain (db), powf (10.0f, db / 20.0f)) << db;

    // The 0 dB normalising tests above expect a factor of exactly 1.
    EXPECT_EQ (dbToGain (0.0f), 1.0f);
    EXPECT_GT (dbToGain (-120.0f), 0.0f);
    EXPECT_NEAR (dbToGain (-120.0f), 1.0e-6f, 1.0e-11f);
}
