#include <gtest/gtest.h>

#include "TestSignals.h"
#include "WordAnalysis.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int hop = 220;  // 5 ms at 44100 Hz

    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    const int minWordLength = (int) (rate * 0.06);
    const int maxWordLength = (int) (rate * 1.2);

    std::vector<int> positions (const std::vector<Onset>& onsets)
    {
        std::vector<int> result;

        for (const auto& onset : onsets)
            result.push_back (onset.position);

        return result;
    }

    // Silence, then value from step to the end of the buffer.
    juce::AudioBuffer<float> stepAt (int numChannels, int numSamples, int step, float value)
    {
        auto buffer = testsignals::silence (numChannels, numSamples);
        testsignals::fillRange (buffer, step, numSamples, value);
        return buffer;
    }
}

//==============================================================================
TEST (WordAnalysis, EnvelopeHasOneValuePerHopStartingInsideTheBuffer)
{
    struct Case
    {
        int numSamples, hop;
        size_t expected;
    };

    const Case cases[] = {
        { 660, 220, 3 }, { 661, 220, 4 }, { 440, 220, 2 }, { 1, 220, 1 }, { 5, 5, 1 },
        { 5, 6, 1 },     { 5, 1, 5 },     { 5, 0, 5 },     { 5, -3, 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rmsEnvelope (testsignals::dc (2, c.numSamples, 0.5f), c.hop).size(), c.expected)
            << c.numSamples << " samples, hop " << c.hop;

    EXPECT_TRUE (rmsEnvelope (juce::AudioBuffer<float> (2, 0), 220).empty());
    EXPECT_TRUE (rmsEnvelope (juce::AudioBuffer<float> (0, 100), 220).empty());
}

TEST (WordAnalysis, EnvelopeValuesOnHandComputedSignals)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        int hop;
        std::vector<float> expected;
    };

    auto stereo = testsignals::silence (2, 2);
    stereo.setSample (0, 0, 3.0f);
    stereo.setSample (1, 1, -4.0f);

    const Case cases[] = {
        // raw 1, 2, 3: the short last hop divides by its own 1 sample.
        { "short last hop", testsignals::fromSamples ({ 1.0f, 1.0f, 2.0f, 2.0f, 3.0f }), 2, { 1.25f, 2.0f, 2.75f } },
        { "hop below 1", testsignals::fromSamples ({ 1.0f, -2.0f, 3.0f }), 0, { 1.25f, 2.0f, 2.75f } },
        { "neighbours weigh a quarter",
          testsignals::fromSamples ({ 0.0f, 4.0f, 0.0f, 0.0f }),
          1,
          { 1.0f, 2.0f, 1.0f, 0.0f } },
        // sqrt ((9 + 16) / (2 samples x 2 channels)); one hop uses raw[0] three times.
        { "one hop over two channels", stereo, 2, { 2.5f } },
    };

    for (const auto& c : cases)
    {
        const auto envelope = rmsEnvelope (c.buffer, c.hop);
        ASSERT_EQ (envelope.size(), c.expected.size()) << c.name;

        for (size_t k = 0; k < envelope.size(); ++k)
            EXPECT_EQ (envelope[k], c.expected[k]) << c.name << ", hop " << k;
    }
}

TEST (WordAnalysis, EnvelopeSquaresAndSumsInDouble)
{
    // In float these squares underflow to 0 or overflow to infinity.
    for (float level : { 1.0e-30f, -1.0e-30f, 1.0e20f })
    {
        const auto envelope = rmsEnvelope (testsignals::dc (2, 8, level), 4);
        ASSERT_EQ (envelope.size(), 2u);

        for (auto value : envelope)
            EXPECT_FLOAT_EQ (value, std::abs (level)) << level;
    }
}

//==============================================================================
TEST (WordAnalysis, NoOnsetsInShortQuietOrUnusableInput)
{
    // A step at hop 2: found once there are 4 hops, never in 3.
    const auto step = stepAt (1, 880, 440, 0.5f);
    EXPECT_EQ (positions (detectOnsets (step, rate)), std::vector<int> { 440 });

    juce::AudioBuffer<float> threeHops (1, 660);
    threeHops.copyFrom (0, 0, step, 0, 0, 660);
    EXPECT_TRUE (detectOnsets (threeHops, rate).empty());

    EXPECT_TRUE (detectOnsets (stepAt (1, 880, 440, 0.9e-4f), rate).empty());
    EXPECT_TRUE (detectOnsets (juce::AudioBuffer<float> (2, 0), rate).empty());
    EXPECT_TRUE (detectOnsets (juce::AudioBuffer<float> (0, 4400), rate).empty());

    for (double badRate : { notANumber, 0.0, -44100.0, infinity })
        EXPECT_TRUE (detectOnsets (step, badRate).empty()) << badRate;
}

TEST (WordAnalysis, OnsetsNeedTheAbsoluteFloor)
{
    // 10^-2.25 is about 0.005623; a step's envelope settles at its own level.
    EXPECT_TRUE (detectOnsets (stepAt (1, 880, 440, 0.0056f), rate).empty());
    EXPECT_EQ (positions (detectOnsets (stepAt (1, 880, 440, 0.0057f), rate)), std::vector<int> { 440 });
}

TEST (WordAnalysis, StepOnsetIsPlacedAtItsFirstSample)
{
    // The hop where the step is detected starts up to two hops earlier; refinement finds the step itself.
    for (int step : { 2200, 2300, 2419, 2421 })
    {
        EXPECT_EQ (positions (detectOnsets (stepAt (1, 8800, step, 0.5f), rate)), std::vector<int> { step })
            << "mono step at " << step;

        auto rightOnly = testsignals::silence (2, 8800);

        for (int i = step; i < 8800; ++i)
            rightOnly.setSample (1, i, -0.5f);

        EXPECT_EQ (positions (detectOnsets (rightOnly, rate)), std::vector<int> { step })
            << "right-channel step at " << step;
    }
}

TEST (WordAnalysis, SoundFromTheFirstHopIsNoOnset)
{
    EXPECT_TRUE (detectOnsets (testsignals::dc (2, 8800, 0.5f), rate).empty());

    // Hop 0 holds a click of 0.09, hop 1 rises to 0.1 and hop 2 on holds 0.5. The onset is detected at
    // hop 1 with hop 0 as the quiet minimum (threshold about 0.0887); the click would pass that
    // threshold, but refinement starts at hop 1.
    auto buffer = testsignals::click (1, 4400, 100, 0.09f);
    testsignals::fillRange (buffer, hop, 2 * hop, 0.1f);
    testsignals::fillRange (buffer, 2 * hop, 4400, 0.5f);

    EXPECT_EQ (positions (detectOnsets (buffer, rate)), std::vector<int> { hop });
}

TEST (WordAnalysis, SecondOnsetNeedsMoreThanFifteenHops)
{
    // A one-hop click of 1.0 at hop 10 is detected a hop early (hop 9, the smoothing spreads it).
    // A one-hop click of 0.08 stays below the floor (5% of the peak) in the hop before it, so it is
    // detected at its own hop, and nowhere else.
    const std::pair<int, std::vector<int>> cases[] = { { 25, { 10 * hop, 25 * hop } }, { 24, { 10 * hop } } };

    for (const auto& [secondHop, expected] : cases)
    {
        auto buffer = testsignals::silence (1, 40 * hop);
        testsignals::fillRange (buffer, 10 * hop, 11 * hop, 1.0f);
        testsignals::fillRange (buffer, secondHop * hop, (secondHop + 1) * hop, 0.08f);

        EXPECT_EQ (positions (detectOnsets (buffer, rate)), expected) << "detection hops 9 and " << secondHop;
    }
}

TEST (WordAnalysis, SmoothRiseIsPlacedWhereItReachesTheThreshold)
{
    // Silence for 10 hops, a ramp from 0 to 0.8 over 20 hops, then 0.8. Worked by hand: the envelope
    // first passes the floor (0.04) at hop 11; the rise walks back to hop 9, the first hop whose
    // envelope leaves the quiet minimum 0; the threshold is 0.1 x the peak of [hop 9, hop 13).
    auto buffer = testsignals::silence (1, 60 * hop);

    for (int i = 10 * hop; i < 60 * hop; ++i)
        buffer.setSample (0, i, i < 30 * hop ? 0.8f * (float) (i - 10 * hop) / (float) (20 * hop) : 0.8f);

    const float threshold = buffer.getSample (0, 13 * hop - 1) * 0.1f;
    int expected = 9 * hop;

    while (buffer.getSample (0, expected) < threshold)
        ++expected;

    const auto found = positions (detectOnsets (buffer, rate));
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], expected);
    EXPECT_GT (found[0], 10 * hop);
    EXPECT_LT (found[0], 11 * hop);
}

TEST (WordAnalysis, RiseFromANoiseFloorIsPlacedAtThreeTimesTheFloor)
{
    // 0.02 for 10 hops, then a ramp to 0.8 over 10 hops. The quiet minimum before the rise is the
    // floor's envelope, 0.02, so the threshold is 3 x 0.02 (below half the span's peak and above a
    // tenth of it): the onset is the first ramp sample reaching 0.06.
    auto buffer = testsignals::dc (1, 40 * hop, 0.02f);

    for (int i = 10 * hop; i < 40 * hop; ++i)
        buffer.setSample (0, i, std::min (0.8f, 0.02f + 0.78f * (float) (i - 10 * hop) / (float) (10 * hop)));

    int firstAtThreeTimesFloor = 10 * hop;

    while (buffer.getSample (0, firstAtThreeTimesFloor) < 0.06f)
        ++firstAtThreeTimesFloor;

    const auto found = positions (detectOnsets (buffer, rate));
    ASSERT_EQ (found.size(), 1u);
    EXPECT_NEAR (found[0], firstAtThreeTimesFloor, 1);
}

TEST (WordAnalysis, SineBurstHasOneOnsetAndAWordEndingWithTheBurst)
{
    const int burstStart = (int) (0.3 * rate);
    const int burstEnd = (int) (0.8 * rate);
    const auto source = testsignals::gatedSine (1, (int) (1.2 * rate), rate, 200.0, 0.5f, burstStart, burstEnd,
                                                (int) (0.01 * rate));

    const auto found = positions (detectOnsets (source, rate));
    ASSERT_EQ (found.size(), 1u);
    EXPECT_GT (found[0], burstStart);
    EXPECT_LT (found[0], burstStart + 100);

    const int wordEnd = found[0] + findWordLength (source, rate, found[0], minWordLength, maxWordLength);
    EXPECT_GE (wordEnd, burstEnd);
    EXPECT_LE (wordEnd, burstEnd + 2 * hop);
}

//==============================================================================
TEST (WordAnalysis, WordLengthLimits)
{
    struct Case
    {
        int start, minLength, maxLength, expected;
    };

    const Case cases[] = {
        { 0, 100, 50, 50 },    // maxLength below minLength
        { 0, 100, 100, 100 },  // equal
        { 0, 100, 0, 1 },        { 0, 100, -5, 1 },
        { 0, -20, -5, 1 },        // negative limits never make a window of negative size
        { 990, 100, 500, 10 },    // the rest of the source is shorter
        { 5000, 100, 500, 1 },    // start clamped to the last sample
        { -50, 100, 80, 80 },     // negative start counts as 0
        { 0, 2000, 5000, 1000 },  // the whole source is shorter than minLength
    };

    const auto source = testsignals::dc (2, 1000, 0.5f);

    for (const auto& c : cases)
        EXPECT_EQ (findWordLength (source, rate, c.start, c.minLength, c.maxLength), c.expected)
            << "start " << c.start << " min " << c.minLength << " max " << c.maxLength;

    EXPECT_EQ (findWordLength (juce::AudioBuffer<float> (1, 0), rate, 0, 10, 100), 1);
}

TEST (WordAnalysis, WordEndsAtTheFirstOfFiveQuietHops)
{
    // 0.5 for 5000 samples: hop 22 is partly loud, hop 23 still holds a quarter of it through the
    // smoothing, hop 24 is the first quiet one. The result counts from start wherever the word lies.
    for (int offset : { 0, 1000, 1234 })
    {
        auto source = testsignals::silence (2, 30000);
        testsignals::fillRange (source, offset, offset + 5000, 0.5f);

        EXPECT_EQ (findWordLength (source, rate, offset, minWordLength, maxWordLength), 24 * hop)
            << "word at " << offset;
    }
}

TEST (WordAnalysis, QuietBeforeMinLengthDoesNotEndTheWord)
{
    // A 300-sample blip whose smoothed tail ends in hop 2: every later hop is quiet, but only hops that
    // start after minLength count.
    auto source = testsignals::silence (1, 20000);
    testsignals::fillRange (source, 0, 300, 0.5f);

    const std::pair<int, int> cases[] = {
        { 2646, 13 * hop },
        { 2859, 13 * hop },
        { 2860, 14 * hop },
        { 100, 3 * hop },
    };

    for (const auto& [minLength, expected] : cases)
        EXPECT_EQ (findWordLength (source, rate, 0, minLength, maxWordLength), expected) << "min " << minLength;
}

TEST (WordAnalysis, SecondWordEndsTheFirst)
{
    // Two words of 0.5 with a 3-hop gap (too short to count as quiet); the second is seen at hop 22,
    // where its first quarter-weight smoothing lifts the envelope off 0.
    auto source = testsignals::silence (2, 40 * hop);
    testsignals::fillRange (source, 0, 20 * hop, 0.5f);
    testsignals::fillRange (source, 23 * hop, 40 * hop, 0.5f);

    EXPECT_EQ (findWordLength (source, rate, 0, minWordLength, maxWordLength), 22 * hop);

    // A second word that starts before minLength is part of the first, which then never falls quiet.
    EXPECT_EQ (findWordLength (source, rate, 0, 25 * hop, maxWordLength), 40 * hop);
}

TEST (WordAnalysis, SecondWordMustJumpMoreThanTwoAndAHalfTimes)
{
    // Word of 0.5, a 3-hop gap at 0.06 (not quiet: above 6% of the peak), then a second word. At hop 22
    // the envelope goes from 0.06 to 0.75 x 0.06 + 0.25 x level: 2.83 times for 0.5, 2.42 times for 0.4,
    // and later hops rise less.
    const std::pair<float, int> cases[] = { { 0.5f, 22 * hop }, { 0.4f, 40 * hop } };

    for (const auto& [level, expected] : cases)
    {
        auto source = testsignals::silence (1, 40 * hop);
        testsignals::fillRange (source, 0, 20 * hop, 0.5f);
        testsignals::fillRange (source, 20 * hop, 23 * hop, 0.06f);
        testsignals::fillRange (source, 23 * hop, 40 * hop, level);

        EXPECT_EQ (findWordLength (source, rate, 0, minWordLength, maxWordLength), expected) << level;
    }
}

TEST (WordAnalysis, WordThatNeverFallsQuietFillsTheWindow)
{
    const auto source = testsignals::noiseBurst (2, 10000, rate, 0.0, 0.5f);

    EXPECT_EQ (findWordLength (source, rate, 0, minWordLength, maxWordLength), 10000);
    EXPECT_EQ (findWordLength (source, rate, 0, minWordLength, 8000), 8000);
    EXPECT_EQ (findWordLength (source, rate, 1000, minWordLength, maxWordLength), 9000);
}

TEST (WordAnalysis, WordLengthAtAnUnusableRateIsStillAtLeastOne)
{
    auto source = testsignals::silence (2, 20000);
    testsignals::fillRange (source, 0, 5000, 0.5f);

    for (double badRate : { notANumber, 0.0, -44100.0, infinity, 1.0e12 })
    {
        const int length = findWordLength (source, badRate, 0, minWordLength, maxWordLength);
        EXPECT_GE (length, 1) << badRate;
        EXPECT_LE (length, 20000) << badRate;
    }
}

//==============================================================================
TEST (WordAnalysis, ExtractWordCopiesTwoChannels)
{
    juce::AudioBuffer<float> mono (1, 1000);

    for (int i = 0; i < 1000; ++i)
        mono.setSample (0, i, 0.001f * (float) (i + 1));

    // n = 400: fades of 50 and 100 samples.
    const auto word = extractWord (mono, 100, 400);
    ASSERT_EQ (word.getNumChannels(), 2);
    ASSERT_EQ (word.getNumSamples(), 400);

    for (int j = 0; j < 400; ++j)
        ASSERT_EQ (word.getSample (0, j), word.getSample (1, j)) << j;

    for (int j = 50; j < 300; ++j)
        ASSERT_EQ (word.getSample (1, j), mono.getSample (0, 100 + j)) << j;

    auto threeChannels = testsignals::dc (3, 64, 1.0f);
    threeChannels.applyGain (1, 0, 64, 2.0f);
    threeChannels.applyGain (2, 0, 64, 3.0f);
    const auto firstTwo = extractWord (threeChannels, 0, 64);
    ASSERT_EQ (firstTwo.getNumChannels(), 2);
    EXPECT_EQ (firstTwo.getSample (0, 20), 1.0f);
    EXPECT_EQ (firstTwo.getSample (1, 20), 2.0f);
}

TEST (WordAnalysis, ExtractWordOfSevenSamplesOnlyFadesTheLast)
{
    for (const auto& source : { testsignals::dc (2, 7, 1.0f), testsignals::dc (2, 50, 1.0f) })
    {
        const auto word = extractWord (source, 0, 7);
        ASSERT_EQ (word.getNumSamples(), 7);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ (word.getSample (channel, i), 1.0f) << i;

            EXPECT_EQ (word.getSample (channel, 6), 0.0f);
        }
    }
}

TEST (WordAnalysis, ExtractWordFadesAreRaisedCosinesOfFixedLength)
{
    auto source = testsignals::dc (2, 20000, 0.5f);
    source.applyGain (1, 0, 20000, -0.5f);

    const auto word = extractWord (source, 3000, 10000);
    ASSERT_EQ (word.getNumChannels(), 2);
    ASSERT_EQ (word.getNumSamples(), 10000);

    const float pi = juce::MathConstants<float>::pi;

    for (int channel = 0; channel < 2; ++channel)
    {
        const float level = source.getSample (channel, 0);

        for (int j = 0; j < 10000; ++j)
        {
            float expected = level;

            if (j < 132)
                expected = level * (0.5f - 0.5f * cosf ((float) j * pi / 132.0f));
            else if (j >= 10000 - 530)
                expected = level * (0.5f - 0.5f * cosf ((float) (10000 - 1 - j) * pi / 530.0f));

            ASSERT_EQ (word.getSample (channel, j), expected) << "channel " << channel << " sample " << j;
        }
    }
}

TEST (WordAnalysis, ExtractWordOutsideTheSourceIsEmpty)
{
    const auto source = testsignals::dc (1, 1000, 0.5f);

    struct Case
    {
        int start, maxLength;
    };

    for (const auto& c : { Case { 2000, 100 }, Case { 1000, 100 }, Case { 10, 0 }, Case { 10, -3 } })
    {
        const auto word = extractWord (source, c.start, c.maxLength);
        EXPECT_EQ (word.getNumChannels(), 2) << c.start << " " << c.maxLength;
        EXPECT_EQ (word.getNumSamples(), 0) << c.start << " " << c.maxLength;
    }

    const auto noChannels = extractWord (juce::AudioBuffer<float> (0, 100), 0, 50);
    EXPECT_EQ (noChannels.getNumChannels(), 2);
    EXPECT_EQ (noChannels.getNumSamples(), 0);

    auto ramp = testsignals::silence (1, 200);
    for (int i = 0; i < 200; ++i)
        ramp.setSample (0, i, (float) i);

    EXPECT_TRUE (testsignals::bitIdentical (extractWord (ramp, -100, 50), extractWord (ramp, 0, 50)));
}

TEST (WordAnalysis, AnalysisReadsASourceFlaggedAsCleared)
{
    // JUCE's copyFrom copies nothing from a buffer flagged as cleared; the analysis must see the samples
    // that every reader of the buffer sees.
    auto plain = testsignals::silence (2, 30000);
    testsignals::fillRange (plain, 2300, 7300, 0.5f);
    const auto flagged = testsignals::flaggedClearCopy (plain);
    ASSERT_TRUE (flagged.hasBeenCleared());

    EXPECT_EQ (positions (detectOnsets (flagged, rate)), positions (detectOnsets (plain, rate)));
    EXPECT_EQ (findWordLength (flagged, rate, 2300, minWordLength, maxWordLength),
               findWordLength (plain, rate, 2300, minWordLength, maxWordLength));
    EXPECT_TRUE (testsignals::bitIdentical (extractWord (flagged, 2300, 5000), extractWord (plain, 2300, 5000)));
    EXPECT_EQ (overview (flagged, 10), overview (plain, 10));
}

//==============================================================================
TEST (WordAnalysis, OverviewBuckets)
{
    // Five samples into ten points: every sample lies in two neighbouring buckets.
    EXPECT_EQ (overview (testsignals::fromSamples ({ 0.1f, -0.2f, 0.3f, -0.4f, 0.5f }), 10),
               (std::vector<float> { 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0.5f, 0.5f }));

    // Ten samples into three points: [0, 3), [3, 6), [6, 10), the largest magnitude of either channel.
    auto stereo = testsignals::silence (2, 10);
    stereo.setSample (0, 2, 0.3f);
    stereo.setSample (1, 3, -0.6f);
    stereo.setSample (0, 5, 0.2f);
    stereo.setSample (1, 9, 0.9f);
    EXPECT_EQ (overview (stereo, 3), (std::vector<float> { 0.3f, 0.6f, 0.9f }));

    EXPECT_EQ (overview (stereo, 1), std::vector<float> { 0.9f });
    EXPECT_TRUE (overview (juce::AudioBuffer<float> (2, 0), 10).empty());
    EXPECT_TRUE (overview (stereo, 0).empty());
    EXPECT_TRUE (overview (stereo, -4).empty());
    EXPECT_EQ (overview (juce::AudioBuffer<float> (0, 100), 4), std::vector<float> (4, 0.0f));
}

TEST (WordAnalysis, OverviewBucketBoundsNeedSixtyFourBitProducts)
{
    // 699 x 4000000 is past 2^31. Each sample holds its own index, so a bucket's value is its last index.
    const int length = 4000000;
    const int points = 700;
    ASSERT_GT ((juce::int64) (points - 1) * length, (juce::int64) std::numeric_limits<int>::max());

    juce::AudioBuffer<float> ramp (1, length);
    auto* samples = ramp.getWritePointer (0);

    for (int i = 0; i < length; ++i)
        samples[i] = (float) i;

    const auto peaks = overview (ramp, points);
    ASSERT_EQ (peaks.size(), (size_t) points);

    for (int k = 0; k < points; ++k)
    {
        const auto a = (juce::int64) k * length / points;
        const auto b = std::min (std::max (a + 1, (juce::int64) (k + 1) * length / points), (juce::int64) length);
        ASSERT_EQ (peaks[(size_t) k], (float) (b - 1)) << "bucket " << k;
    }
}
