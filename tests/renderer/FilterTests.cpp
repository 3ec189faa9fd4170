#include <gtest/gtest.h>

#include "Filters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    // Zero, both signs, a value far above full scale and one as small as 1e-30, so exact matches
    // also catch a tiny offset or lost small values.
    const std::vector<float> someSamples { 0.25f, -1.0f, 0.0f, 3.5e-7f, 0.7071068f, -0.33333334f, 12.5f, 1.0e-30f };

    /** |H| of a biquad at frequencyHz, from its coefficients. */
    double magnitudeAt (const Biquad& filter, double sampleRate, double frequencyHz)
    {
        // Radians per sample. 0 Hz makes z1 equal 1 and half the sample rate makes it -1, the two
        // ends the design test looks at.
        const double w = 2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        return std::abs ((filter.b0 + filter.b1 * z1 + filter.b2 * z2) / (1.0 + filter.a1 * z1 + filter.a2 * z2));
    }

    // One set of arguments for Biquad::setup, in its order.
    struct BiquadCase
    {
        double sampleRate;
        double frequency;
        double q;
        bool highPass;
    };

    // Every set-up the renderer uses, at common rates.
    const std::vector<BiquadCase> rendererBiquads {
        { 44100.0, 140.0, 0.7, true },   { 44100.0, 320.0, 0.8, true },   { 44100.0, 3200.0, 1.1, false },
        { 44100.0, 80.0, 0.71, true },   { 48000.0, 3200.0, 1.1, false }, { 96000.0, 140.0, 0.7, true },
        { 22050.0, 3200.0, 1.1, false }, { 8000.0, 3200.0, 1.1, false },
    };
}

TEST (OnePole, DefaultMadePassesInputThrough)
{
    OnePole filter;
    EXPECT_EQ (filter.coefficient, 0.0f);
    EXPECT_EQ (filter.state, 0.0f);

    // With coefficient 0 the input has weight 1 and the state weight 0, so the output is the input
    // bit for bit.
    for (auto x : someSamples)
        EXPECT_EQ (filter.process (x), x);
}

TEST (OnePole, ZeroHertzHoldsTheClearedState)
{
    OnePole filter;
    // Starts from a dirty state so that setup has to clear it; the 0.75 would otherwise be held
    // for good.
    filter.state = 0.75f;
    filter.setup (44100.0, 0.0f);

    // exp (0) is 1, which leaves the input a weight of 0.
    EXPECT_EQ (filter.coefficient, 1.0f);
    EXPECT_EQ (filter.state, 0.0f);

    for (auto x : someSamples)
        EXPECT_EQ (filter.process (x), 0.0f);
}

TEST (OnePole, CoefficientMultipliesByMinusTwoPiBeforeDividingByTheNarrowedRate)
{
    struct Case
    {
        double sampleRate;
        float frequency;
    };

    for (auto c :
         { Case { 44100.0, 3500.0f }, Case { 44100.0, 10500.0f }, Case { 44100.0, 900.0f }, Case { 48000.0, 7000.0f },
           Case { 96000.0, 6750.0f }, Case { 22050.0, 0.5f }, Case { 192000.0, 900.0f } })
    {
        OnePole filter;
        filter.setup (c.sampleRate, c.frequency);

        const float product = c.frequency * -juce::MathConstants<float>::twoPi;
        const float expected = expf (product / (float) c.sampleRate);
        EXPECT_EQ (filter.coefficient, expected) << c.sampleRate << " Hz rate, " << c.frequency << " Hz";
        EXPECT_NEAR (filter.coefficient, std::exp (-2.0 * juce::MathConstants<double>::pi * c.frequency / c.sampleRate),
                     1.0e-6);
    }
}

TEST (OnePole, StepResponseRisesAsOneMinusCoefficientPowers)
{
    OnePole filter;
    filter.setup (44100.0, 900.0f);
    // At 900 Hz this is about 0.880, so the outputs start at 0.120 and 0.226 and close in on 1.
    const double c = filter.coefficient;

    for (int n = 0; n < 2000; ++n)
        ASSERT_NEAR (filter.process (1.0f), 1.0 - std::pow (c, n + 1), 2.0e-6) << "sample " << n;
}

TEST (Biquad, DefaultMadePassesInputThrough)
{
    Biquad filter;
    EXPECT_EQ (filter.b0, 1.0);
    EXPECT_EQ (filter.b1, 0.0);
    EXPECT_EQ (filter.b2, 0.0);
    EXPECT_EQ (filter.a1, 0.0);
    EXPECT_EQ (filter.a2, 0.0);

    for (auto x : someSamples)
        EXPECT_EQ (filter.process (x), x);
}

TEST (Biquad, CoefficientsAreTheCookbookDesigns)
{
    // Independent of the formulas: an RBJ low-pass or high-pass has gain 1 in its pass band's far end,
    // 0 at the other end and exactly q at the corner; and both designs are symmetric.
    for (auto c : rendererBiquads)
    {
        // setup lowers corners above this limit, and the gain of q would then sit at the lowered
        // corner instead of c.frequency. At 8000 Hz the limit is 3600, so the 3200 Hz row is still
        // tested.
        if (c.frequency > 0.45 * c.sampleRate)
            continue;

        Biquad filter;
        filter.setup (c.sampleRate, c.frequency, c.q, c.highPass);
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz rate, " << c.frequency << " Hz, q " << c.q
                                         << (c.highPass ? " high-pass" : " low-pass"));

        EXPECT_EQ (filter.b2, filter.b0);
        // A q of 1.1 puts the corner slightly above the pass band, while 0.7 puts it about 3 dB
        // below.
        EXPECT_NEAR (magnitudeAt (filter, c.sampleRate, c.frequency), c.q, 1.0e-9);
        EXPECT_NEAR (magnitudeAt (filter, c.sampleRate, 0.0), c.highPass ? 0.0 : 1.0, 1.0e-9);
        EXPECT_NEAR (magnitudeAt (filter, c.sampleRate, c.sampleRate * 0.5), c.highPass ? 1.0 : 0.0, 1.0e-9);
        EXPECT_EQ (filter.z1, 0.0);
        EXPECT_EQ (filter.z2, 0.0);
    }
}

TEST (Biquad, ProcessMatchesTheDifferenceEquation)
{
    // Transposed direct form II is the same filter as y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    for (auto c : rendererBiquads)
    {
        Biquad filter;
        filter.setup (c.sampleRate, c.frequency, c.q, c.highPass);

        juce::Random random (99);
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        for (int n = 0; n < 4000; ++n)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            // Feeds back its own earlier results, not the filter's, so a fault in the filter
            // cannot hide by entering both sides.
            const double y = filter.b0 * x + filter.b1 * x1 + filter.b2 * x2 - filter.a1 * y1 - filter.a2 * y2;
            ASSERT_NEAR (filter.process (x), y, 1.0e-5) << c.sampleRate << " Hz rate, " << c.frequency << " Hz";
            // The older values move first; writing x1 or y1 before this would lose them.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
    }
}

TEST (Biquad, LowPassSettlesAtOneAndHighPassDecaysForConstantInput)
{
    for (auto c : rendererBiquads)
    {
        Biquad filter;
        filter.setup (c.sampleRate, c.frequency, c.q, c.highPass);
        float y = 0.0f;

        // Low corners settle slowest: 140 Hz at 96000 Hz has a period of about 686 samples, so
        // this run spans some 58 periods.
        for (int n = 0; n < 40000; ++n)
            y = filter.process (1.0f);

        EXPECT_NEAR (y, c.highPass ? 0.0f : 1.0f, 1.0e-6f) << c.sampleRate << " Hz rate, " << c.frequency << " Hz";
    }
}

TEST (Biquad, FirstOutputIsInputTimesB0RoundedToFloat)
{
    for (auto c : rendererBiquads)
    {
        Biquad filter;
        filter.setup (c.sampleRate, c.frequency, c.q, c.highPass);

        for (auto x : someSamples)
        {
            // With cleared state the output is b0 * x alone. Without the reset, the previous
            // sample would add its share.
            filter.reset();
            // The product is formed in double and rounded once; multiplying in float could differ
            // in the last bit.
            EXPECT_EQ (filter.process (x), (float) ((double) x * filter.b0));
        }
    }
}

TEST (Biquad, ResetKeepsCoefficientsAndRepeatsTheSequence)
{
    Biquad filter;
    filter.setup (44100.0, 320.0, 0.8, true);
    const Biquad designed = filter;

    // Holds the filter by reference, so its state lasts beyond the call, and seeds the generator
    // anew so that both runs get the same input.
    auto run = [&filter]
    {
        std::vector<float> out;
        juce::Random random (7);

        for (int n = 0; n < 500; ++n)
            out.push_back (filter.process (random.nextFloat() - 0.5f));

        return out;
    };

    const auto first = run();
    // Shows that the run left something behind for reset to clear.
    EXPECT_NE (filter.z1, 0.0);
    filter.reset();

    EXPECT_EQ (filter.z1, 0.0);
    EXPECT_EQ (filter.z2, 0.0);
    EXPECT_EQ (filter.b0, designed.b0);
    EXPECT_EQ (filter.b1, designed.b1);
    EXPECT_EQ (filter.b2, designed.b2);
    EXPECT_EQ (filter.a1, designed.a1);
    EXPECT_EQ (filter.a2, designed.a2);
    EXPECT_EQ (run(), first);
}

TEST (Biquad, CornerAboveFortyFivePercentOfTheRateIsLoweredAndStable)
{
    // PHONE's 3200 Hz low-pass at rates of 6400 Hz and below sits at or beyond Nyquist.
    for (double sampleRate : { 7000.0, 6400.0, 6000.0, 4000.0, 2000.0 })
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz rate");

        for (bool highPass : { false, true })
        {
            Biquad above;
            above.setup (sampleRate, 3200.0, 1.1, highPass);
            Biquad atLimit;
            // A corner exactly on the limit serves as the reference, and the lowered one must
            // match it to the last bit.
            atLimit.setup (sampleRate, 0.45 * sampleRate, 1.1, highPass);

            EXPECT_EQ (above.b0, atLimit.b0);
            EXPECT_EQ (above.b1, atLimit.b1);
            EXPECT_EQ (above.b2, atLimit.b2);
            EXPECT_EQ (above.a1, atLimit.a1);
            EXPECT_EQ (above.a2, atLimit.a2);

            // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
            EXPECT_LT (std::abs (above.a2), 1.0);
            EXPECT_LT (std::abs (above.a1), 1.0 + above.a2);

            juce::Random random (3);
            float peak = 0.0f;

            for (int n = 0; n < 20000; ++n)
            {
                // A burst of 1000 noise samples followed by 19000 zeros: a stable filter has to
                // ring down, an unstable one would grow.
                const float x = n < 1000 ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
                const float y = above.process (x);
                // Both filters take each sample once, so their states stay in step and the exact
                // comparison holds.
                ASSERT_EQ (y, atLimit.process (x));
                peak = std::max (peak, std::abs (y));
            }

            EXPECT_LT (peak, 10.0f);
            // One more zero after the long silence checks that the ringing has died away.
            EXPECT_LT (std::abs (above.process (0.0f)), 1.0e-6f);
        }
    }
}
