#include <gtest/gtest.h>

#include "DelayRender.h"
#include "Filters.h"
#include "TestSignals.h"

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    constexpr double rate = 44100.0;

    RiserSettings delaySettings (int count, float swell, int character = RiserCharacter::classic)
    {
        RiserSettings settings;
        settings.mode = RiserMode::delay;
        settings.count = count;
        settings.swell = swell;
        settings.character = character;
        return settings;
    }

    /** The per-repeat gain: -(60 - 54 swell) / count dB, formed in float in this order. */
    float repeatGain (float swell, int count)
    {
        // With swell 0.5 and count 8, u goes 27, 33, -33, -4.125 dB, giving a gain of about 0.622.
        // Merging or reordering the steps can change the last bit and break the exact comparisons.
        float u = swell * 54.0f;
        u = 60.0f - u;
        u = -u;
        u = u / (float) count;
        return std::pow (10.0f, u / 20.0f);
    }

    /** passes[j - 1] is the first two channels of the word after j filter passes: low-pass at
        swell x 7000 + 3500 Hz, high-pass at 140 Hz, each pass from cleared states, then times G. */
    std::vector<juce::AudioBuffer<float>> filterPasses (const juce::AudioBuffer<float>& word, float swell, int count)
    {
        const float gain = repeatGain (swell, count);
        // Only two channels are kept, so the word needs at least two and further ones are dropped.
        // This buffer is then filtered over and over in place.
        juce::AudioBuffer<float> copy (2, word.getNumSamples());

        for (int k = 0; k < 2; ++k)
            copy.copyFrom (k, 0, word, k, 0, word.getNumSamples());

        std::vector<juce::AudioBuffer<float>> passes;

        for (int j = 1; j <= count; ++j)
        {
            for (int k = 0; k < 2; ++k)
            {
                // New filters per channel as well as per pass: a filter holds one signal's
                // history, so sharing it would leak left into right.
                OnePole lowPass;
                lowPass.setup (rate, swell * 7000.0f + 3500.0f);
                Biquad highPass;
                highPass.setup (rate, 140.0, 0.7, true);

                // The gain is written back into the buffer that the next pass reads, so it
                // compounds: pass 3 carries the gain cubed and three rounds of filtering.
                for (int i = 0; i < copy.getNumSamples(); ++i)
                    copy.setSample (k, i, highPass.process (lowPass.process (copy.getSample (k, i))) * gain);
            }

            // Stores a snapshot; later passes go on changing copy without touching it.
            passes.push_back (copy);
        }

        return passes;
    }

    /** Samples of repeat j (1-based) that land on output position p, or 0 when it does not reach there. */
    float repeatSample (const std::vector<juce::AudioBuffer<float>>& passes, int j, int stepSamples, int channel, int p)
    {
        // For j = 2, a step of 1000 and p = 2300 this is sample 300 of passes[1]. With a
        // 500-sample word, p = 2500 gives 500, which is past the end and yields 0.
        const int i = p - j * stepSamples;
        const auto& pass = passes[(size_t) (j - 1)];
        return i >= 0 && i < pass.getNumSamples() ? pass.getSample (channel, i) : 0.0f;
    }

    // Takes the word by value, so the caller's buffer keeps its right channel.
    juce::AudioBuffer<float> withSilentRight (juce::AudioBuffer<float> word)
    {
        word.clear (1, 0, word.getNumSamples());
        return word;
    }
}

TEST (DelayRender, OneRepeatIsTheWordFilteredOnceAfterOneStep)
{
    // G = 10^(-(60 - 54 swell) / 20): 60 dB down at swell 0, 33 dB at 0.5, 6 dB at 1.
    const struct
    {
        float swell;
        double gain;
    } cases[] = { { 0.0f, 0.001 }, { 0.5f, 0.0223872 }, { 1.0f, 0.5011872 } };

    for (const auto& [swell, workedGain] : cases)
    {
        SCOPED_TRACE (testing::Message() << "swell " << swell);
        const int d = 3000;
        const auto word = testsignals::noiseBurst (2, 2200, rate, 0.02);
        const auto out = renderDelay (word, rate, d, delaySettings (1, swell));

        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), d + word.getNumSamples());

        const float gain = repeatGain (swell, 1);
        EXPECT_NEAR (gain, workedGain, 1.0e-6);

        for (int k = 0; k < 2; ++k)
        {
            OnePole lowPass;
            lowPass.setup (rate, swell * 7000.0f + 3500.0f);
            Biquad highPass;
            highPass.setup (rate, 140.0, 0.7, true);

            for (int p = 0; p < d; ++p)
                ASSERT_EQ (out.getSample (k, p), 0.0f) << "channel " << k << ", sample " << p;

            for (int i = 0; i < word.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (k, d + i), highPass.process (lowPass.process (word.getSample (k, i))) * gain)
                    << "channel " << k << ", sample " << d + i;
        }
    }
}

TEST (DelayRender, RepeatsLieOnTheGridAndAddWhereTheyOverlap)
{
    struct Case
    {
        int count;
        int stepSamples;
        int wordLength;
        float swell;
        int maxOverlap;  // repeats that can share one output sample
    };

    for (auto c : { Case { 16, 1000, 500, 0.5f, 1 }, Case { 16, 1000, 2500, 0.5f, 3 }, Case { 5, 777, 777, 0.2f, 1 },
                    Case { 3, 1, 40, 0.9f, 3 } })
    {
        SCOPED_TRACE (testing::Message() << "count " << c.count << ", step " << c.stepSamples << ", word "
                                         << c.wordLength);
        const auto word = testsignals::noiseBurst (2, c.wordLength, rate, 0.01, 0.5f, c.wordLength);
        const auto out = renderDelay (word, rate, c.stepSamples, delaySettings (c.count, c.swell));
        const auto passes = filterPasses (word, c.swell, c.count);
        const int length = c.stepSamples * c.count + c.wordLength;

        ASSERT_EQ (out.getNumChannels(), 2);
        ASSERT_EQ (out.getNumSamples(), length);

        int mostSeen = 0;

        for (int k = 0; k < 2; ++k)
            for (int p = 0; p < length; ++p)
            {
                float expected = 0.0f;
                int present = 0;

                for (int j = 1; j <= c.count; ++j)
                {
                    if (p >= j * c.stepSamples && p < j * c.stepSamples + c.wordLength)
                        ++present;

                    expected += repeatSample (passes, j, c.stepSamples, k, p);
                }

                mostSeen = std::max (mostSeen, present);
                ASSERT_EQ (out.getSample (k, p), expected) << "channel " << k << ", sample " << p;
            }

        EXPECT_EQ (mostSeen, c.maxOverlap);
    }
}

TEST (DelayRender, EachRepeatIsQuieterByTheRepeatGain)
{
    // A long sine burst passes each filter with the filter's gain at its frequency, so repeat j sits
    // j x ((60 - 54 swell) / count dB + the filters' loss at that frequency) below the word.
    struct Case
    {
        int count;
        float swell;
    };

    const int d = 4000;
    const double frequency = 600.0;
    const auto word = testsignals::hannSineBurst (2, 3000, rate, frequency);
    const double wordEnergy = testsignals::energy (word, 0, 0, word.getNumSamples());
    const std::complex<double> z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);

    for (auto c : { Case { 8, 0.5f }, Case { 4, 0.0f }, Case { 16, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "count " << c.count << ", swell " << c.swell);
        const auto out = renderDelay (word, rate, d, delaySettings (c.count, c.swell));

        OnePole lowPass;
        lowPass.setup (rate, c.swell * 7000.0f + 3500.0f);
        Biquad highPass;
        highPass.setup (rate, 140.0, 0.7, true);
        const double lowPassGain = (1.0 - lowPass.coefficient) / std::abs (1.0 - (double) lowPass.coefficient * z);
        const double highPassGain = std::abs ((highPass.b0 + highPass.b1 * z + highPass.b2 * z * z)
                                              / (1.0 + highPass.a1 * z + highPass.a2 * z * z));
        const double filterDb = 20.0 * std::log10 (lowPassGain * highPassGain);
        ASSERT_LT (filterDb, 0.0);
        ASSERT_GT (filterDb, -0.2);

        const double stepDb = -(60.0 - 54.0 * c.swell) / c.count + filterDb;

        for (int k = 0; k < 2; ++k)
            for (int j = 1; j <= c.count; ++j)
            {
                const double levelDb = 10.0
                                       * std::log10 (testsignals::energy (out, k, j * d, word.getNumSamples())
                                                     / wordEnergy);
                EXPECT_NEAR (levelDb, j * stepDb, 0.002 * j) << "channel " << k << ", repeat " << j;

                // Nothing between the end of one repeat and the start of the next.
                const int gap = d - word.getNumSamples();
                EXPECT_EQ (testsignals::energy (out, k, j * d - gap, gap), 0.0);
            }
    }
}

TEST (DelayRender, PingPongAlternatesTheMidBetweenSides)
{
    const int d = 2000;
    const auto word = withSilentRight (testsignals::noiseBurst (2, 1500, rate, 0.01));
    const auto out = renderDelay (word, rate, d, delaySettings (2, 0.5f, RiserCharacter::pingPong));
    const auto passes = filterPasses (word, 0.5f, 2);

    ASSERT_EQ (out.getNumSamples(), 2 * d + word.getNumSamples());

    for (int j = 1; j <= 2; ++j)
    {
        const float leftGain = j == 1 ? 1.0f : 0.18f;
        const float rightGain = j == 1 ? 0.18f : 1.0f;

        const auto& pass = passes[(size_t) (j - 1)];

        for (int i = 0; i < word.getNumSamples(); ++i)
        {
            const float mid = (pass.getSample (0, i) + pass.getSample (1, i)) * 0.5f;
            ASSERT_EQ (out.getSample (0, j * d + i), mid * leftGain) << "repeat " << j << ", sample " << i;
            ASSERT_EQ (out.getSample (1, j * d + i), mid * rightGain) << "repeat " << j << ", sample " << i;
        }
    }

    // The word's silent right channel still reaches both sides on both repeats.
    for (int k = 0; k < 2; ++k)
        for (int j = 1; j <= 2; ++j)
            EXPECT_GT (testsignals::energy (out, k, j * d, word.getNumSamples()), 0.0)
                << "channel " << k << ", repeat " << j;
}

TEST (DelayRender, OtherCharactersKeepTheChannelsApart)
{
    const int d = 1200;
    const auto word = withSilentRight (testsignals::noiseBurst (2, 900, rate, 0.01));
    const auto passes = filterPasses (word, 0.7f, 3);

    for (int character :
         { RiserCharacter::classic, RiserCharacter::phone, RiserCharacter::chorus, RiserCharacter::tremolo })
    {
        SCOPED_TRACE (testing::Message() << "character " << character);
        const auto out = renderDelay (word, rate, d, delaySettings (3, 0.7f, character));

        EXPECT_EQ (testsignals::energy (out, 1, 0, out.getNumSamples()), 0.0);

        for (int j = 1; j <= 3; ++j)
            for (int i = 0; i < word.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (0, j * d + i), passes[(size_t) (j - 1)].getSample (0, i));
    }
}

TEST (DelayRender, OneSampleWordGivesOneSamplePerRepeat)
{
    const int d = 7;
    const int count = 4;
    juce::AudioBuffer<float> word (2, 1);
    word.setSample (0, 0, 0.8f);
    word.setSample (1, 0, -0.4f);

    const auto out = renderDelay (word, rate, d, delaySettings (count, 0.5f));
    const auto passes = filterPasses (word, 0.5f, count);
    ASSERT_EQ (out.getNumSamples(), d * count + 1);

    for (int k = 0; k < 2; ++k)
        for (int p = 0; p < out.getNumSamples(); ++p)
        {
            // On the grid are 7, 14, 21 and 28; sample 0 is left out because the word itself is
            // not rendered. Sample 14 reads passes[1].
            const bool onGrid = p % d == 0 && p > 0;
            EXPECT_EQ (out.getSample (k, p), onGrid ? passes[(size_t) (p / d - 1)].getSample (k, 0) : 0.0f)
                << "channel " << k << ", sample " << p;

            if (onGrid)
            {
                // Without this, an all-zero render and an all-zero model would agree.
                EXPECT_NE (out.getSample (k, p), 0.0f);
            }
        }
}

TEST (DelayRender, ChannelsBeyondTheSecondAreIgnored)
{
    const auto stereo = testsignals::noiseBurst (2, 800, rate, 0.01);
    auto wide = testsignals::noiseBurst (4, 800, rate, 0.0, 1.0f, 555);

    for (int k = 0; k < 2; ++k)
        wide.copyFrom (k, 0, stereo, k, 0, stereo.getNumSamples());

    for (int character : { RiserCharacter::classic, RiserCharacter::pingPong })
    {
        const auto settings = delaySettings (5, 0.4f, character);
        const auto fromWide = renderDelay (wide, rate, 600, settings);

        EXPECT_EQ (fromWide.getNumChannels(), 2);
        EXPECT_TRUE (testsignals::bitIdentical (fromWide, renderDelay (stereo, rate, 600, settings)))
            << "character " << character;
    }
}
