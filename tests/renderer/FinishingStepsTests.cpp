#include "BufferOperations.h"
#include "Filters.h"
#include "FinishingSteps.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsignals;

namespace
{
    constexpr float floatPi = juce::MathConstants<float>::pi;
    constexpr float floatTwoPi = juce::MathConstants<float>::twoPi;

    // Calls with equal arguments must return equal samples, because the tremolo period test
    // generates its reference and its test buffers in separate calls.
    juce::AudioBuffer<float> twoChannelSignal (int numSamples, double sampleRate)
    {
        return sineWithNoise (numSamples, sampleRate, 523.0, 1.7, 0.3f, 99);
    }
}

//==============================================================================
TEST (PhoneCharacter, BandLimitsEveryChannelFromAClearedStateThenSaturates)
{
    constexpr double rate = 44100.0;
    const auto input = twoChannelSignal (700, rate);
    auto expected = input;

    for (int channel = 0; channel < 2; ++channel)
    {
        // Declared inside the channel loop so that each channel starts with fresh filter state;
        // moving them out would let the end of the left channel ring into the start of the right.
        Biquad highPass, lowPass;
        highPass.setup (rate, 320.0, 0.8, true);
        lowPass.setup (rate, 3200.0, 1.1, false);

        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            // The order matters: both filters are linear but round differently when swapped, and
            // the saturation has to see the band-limited signal.
            const float y = lowPass.process (highPass.process (expected.getSample (channel, i)));
            expected.setSample (channel, i, std::tanh (y * 3.2f) * 0.8f);
        }
    }

    auto actual = input;
    applyPhone (actual, rate);
    EXPECT_TRUE (bitIdentical (actual, expected));
}

TEST (PhoneCharacter, StaysStableAtVeryLowSampleRates)
{
    // At 6400 Hz the 3200 Hz low-pass would sit on Nyquist and ring forever, below it the
    // section would blow up; a burst must still die away in the following second of silence.
    for (const double rate : { 4000.0, 6400.0, 7000.0 })
    {
        // The burst lasts 0.3 s and a full second of silence follows: at 4000 Hz that is 1200
        // samples of noise in a buffer of 5200.
        const int burst = (int) (rate * 0.3);
        auto buffer = silence (2, burst + (int) rate);
        const auto noise = noiseBurst (2, burst, rate, 0.0, 0.9f);

        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, noise, channel, 0, burst);

        applyPhone (buffer, rate);

        ASSERT_TRUE (allFinite (buffer)) << rate;
        // The output is tanh times 0.8, so its magnitude can't pass 0.8 whatever the filters
        // deliver. The lower bound that follows keeps a silent result from passing as a stable
        // one.
        EXPECT_LE (peak (buffer), 0.8f) << rate;
        EXPECT_GT (peak (buffer), 0.05f) << rate;

        // Takes the largest magnitude in the last 100 samples of both channels, where only
        // leftover filter ringing could remain.
        float tail = 0.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = buffer.getNumSamples() - 100; i < buffer.getNumSamples(); ++i)
                tail = std::max (tail, std::abs (buffer.getSample (channel, i)));

        EXPECT_LT (tail, 1.0e-6f) << rate;
    }
}

//==============================================================================
TEST (ChorusCharacter, AddsTwoModulatedVoicesToTheDrySignal)
{
    constexpr double rate = 44100.0;
    const auto input = twoChannelSignal (1500, rate);
    auto expected = input;

    const auto base = (float) (rate * 0.008);
    const auto depth = (float) (rate * 0.0025);
    const auto sr = (float) rate;
    const float rates[] = { 0.9f, 1.3f };
    const int n = input.getNumSamples();

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* dry = input.getReadPointer (channel);
        const float phase = channel == 0 ? 0.0f : juce::MathConstants<float>::halfPi;

        for (int j = 0; j < n; ++j)
        {
            float sum = 0.0f;

            for (int k = 0; k < 2; ++k)
            {
                const float arg = ((rates[k] * floatTwoPi) * (float) j) / sr + phase + (float) k * 2.1f;
                const float r = (float) j - (std::sin (arg) * depth + base);

                if (r >= 0.0f)
                {
                    const int i0 = (int) r;
                    const float x0 = dry[i0];
                    const float x1 = i0 + 1 < n ? dry[i0 + 1] : x0;
                    sum = sum + ((r - (float) i0) * (x1 - x0) + x0);
                }
            }

            expected.setSample (channel, j, dry[j] * 0.6f + sum * 0.5f);
        }
    }

    auto actual = input;
    applyChorus (actual, rate);
    EXPECT_TRUE (bitIdentical (actual, expected));

    // Before the shortest delay (5.5 ms) has passed only the dry part is there.
    for (int j = 0; j < 240; ++j)
        ASSERT_EQ (actual.getSample (0, j), input.getSample (0, j) * 0.6f) << j;
}

//==============================================================================
TEST (TremoloCharacter, GainIsOneAtTheOnsetAndATenthHalfWayBetweenPeriods)
{
    constexpr int build = 600;
    constexpr int period = 200;
    auto buffer = dc (2, 1000, 1.0f);
    applyTremolo (buffer, build, period);

    // A raised cosine that dips 90 % half way between the peaks: 1 - 0.9 sin^2 (pi (build - i) / period).
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double dip = std::sin (juce::MathConstants<double>::pi * (build - i) / period);
        ASSERT_NEAR (buffer.getSample (0, i), 1.0 - 0.9 * dip * dip, 1.0e-5) << i;
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
    }

    EXPECT_EQ (buffer.getSample (0, build), 1.0f);

    for (const int i : { build - 100, build + 100, build - 300 })
        EXPECT_NEAR (buffer.getSample (0, i), 0.1f, 1.0e-6f) << i;

    for (const int i : { build - 200, build + 200, build - 400, 0 })
        EXPECT_NEAR (buffer.getSample (0, i), 1.0f, 1.0e-5f) << i;
}

TEST (TremoloCharacter, PeriodsBelowOneCountAsOne)
{
    auto reference = twoChannelSignal (300, 44100.0);
    applyTremolo (reference, 120, 1);

    // Used as they stand, 0 would divide by zero in the phase, and -7 would act like a period of 7
    // because the cosine is even.
    for (const int period : { 0, -7 })
    {
        auto buffer = twoChannelSignal (300, 44100.0);
        applyTremolo (buffer, 120, period);
        EXPECT_TRUE (bitIdentical (buffer, reference)) << period;
    }
}

//==============================================================================
TEST (PingPongCharacter, AlternatesSidesEveryStepCountedBackFromTheOnset)
{
    // 1000 Hz makes the 6 ms glide 6 samples long, so each 100-sample step settles fully.
    constexpr double rate = 1000.0;
    constexpr int build = 400;
    constexpr int step = 100;
    constexpr int length = 720;
    auto buffer = dc (2, length, 0.5f);
    buffer.applyGain (1, 0, length, 0.5f);  // mono sum m = (0.5 + 0.25) / 2
    applyPingPong (buffer, rate, build, step);

    const float c = std::exp (-1.0f / (float) (rate * 0.006));
    const float m = (0.5f + 0.25f) * 0.5f;
    float s = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        // Floor division written out, so that truncation toward zero after the onset shows.
        const int distance = build - i;
        const int k = distance >= 0 ? distance / step : -((-distance + step - 1) / step);
        const float target = (k % 2 == 0) ? 1.0f : -1.0f;
        s = (s - target) * c + target;

        ASSERT_FLOAT_EQ (buffer.getSample (0, i), (s * 0.38f + 0.62f) * m) << i;
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), (0.62f - s * 0.38f) * m) << i;
    }

    // Settled ends of each step: k = 0 left, k = 1 right, k = -1 right, k = -2 left, k = -3 right.
    const struct
    {
        int sample;
        bool leansLeft;
    } ends[] = {
        { build, true },         { build - step, false },    { build - 2 * step, true },
        { build + step, false }, { build + 2 * step, true }, { build + 3 * step, false },
    };

    for (const auto& end : ends)
    {
        const float loud = end.leansLeft ? buffer.getSample (0, end.sample) : buffer.getSample (1, end.sample);
        const float quiet = end.leansLeft ? buffer.getSample (1, end.sample) : buffer.getSample (0, end.sample);
        EXPECT_NEAR (loud, m, 1.0e-5f) << end.sample;
        EXPECT_NEAR (quiet, 0.24f * m, 1.0e-5f) << end.sample;
    }

    // The first sample after the onset already heads right.
    EXPECT_LT (buffer.getSample (0, build + 1), buffer.getSample (0, build));
}

TEST (PingPongCharacter, LeavesAMonoBufferAlone)
{
    auto buffer = noiseBurst (1, 200, 44100.0);
    const auto before = buffer;
    applyPingPong (buffer, 44100.0, 100, 10);
    EXPECT_TRUE (bitIdentical (buffer, before));
}

//==============================================================================
TEST (HighPassStep, RunsEveryChannelThroughItsOwnClearedSection)
{
    constexpr double rate = 48000.0;
    const auto input = twoChannelSignal (600, rate);
    auto expected = input;

    for (int channel = 0; channel < 2; ++channel)
    {
        Biquad highPass;
        // The 0.71 is not an argument of applyHighPass, so the step has to apply that value itself
        // for the outputs to match.
        highPass.setup (rate, 80.0, 0.71, true);

        for (int i = 0; i < expected.getNumSamples(); ++i)
            expected.setSample (channel, i, highPass.process (expected.getSample (channel, i)));
    }

    auto actual = input;
    applyHighPass (actual, rate, 80.0);
    EXPECT_TRUE (bitIdentical (actual, expected));
}

//==============================================================================
TEST (ToneStep, SkipsMagnitudesBelowOneHundredthAndTiltsAroundNineHundredHertzOtherwise)
{
    constexpr double rate = 44100.0;
    const auto input = twoChannelSignal (500, rate);
    const float justBelow = std::nextafter (0.01f, 0.0f);

    const struct
    {
        float tone;
        bool runs;
    } cases[] = {
        { 0.0f, false },  { justBelow, false }, { -justBelow, false }, { 0.01f, true },
        { -0.01f, true }, { 1.0f, true },       { -1.0f, true },       { 0.4f, true },
    };

    for (const auto& c : cases)
    {
        auto actual = input;
        applyTone (actual, rate, c.tone);

        if (! c.runs)
        {
            EXPECT_TRUE (bitIdentical (actual, input)) << c.tone;
            continue;
        }

        auto expected = input;
        const float h = c.tone * 0.75f;
        const float up = h + 1.0f;
        const float down = 1.0f - h;

        for (int channel = 0; channel < 2; ++channel)
        {
            OnePole lowPass;
            lowPass.setup (rate, 900.0f);

            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                const float x = expected.getSample (channel, i);
                const float lp = lowPass.process (x);
                expected.setSample (channel, i, (x - lp) * up + lp * down);
            }
        }

        EXPECT_FALSE (bitIdentical (actual, input)) << c.tone;
        EXPECT_TRUE (bitIdentical (actual, expected)) << c.tone;
    }
}

//==============================================================================
TEST (DriveStep, SkipsAmountsBelowTheThresholdAndSaturatesFromFullScaleOtherwise)
{
    const auto input = twoChannelSignal (400, 44100.0);
    const float inputPeak = peak (input);

    // Unlike the tone step, this one doesn't go by magnitude: a drive of -1 is skipped like 0.
    for (const float drive : { -1.0f, 0.0f, std::nextafter (0.005f, 0.0f) })
    {
        auto actual = input;
        applyDrive (actual, drive);
        EXPECT_TRUE (bitIdentical (actual, input)) << drive;
    }

    for (const float drive : { 0.005f, 0.5f, 1.0f })
    {
        auto actual = input;
        applyDrive (actual, drive);

        // The power is 1, that is 0 dB, so the loudest sample is brought to magnitude 1 before the
        // drive gain. One peak serves both channels, which keeps their balance going into the
        // saturation.
        const float toFullScale = std::pow (10.0f, 0.0f / 20.0f) / inputPeak;
        const float g = drive * 8.0f + 1.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const float expected = std::tanh (g * (input.getSample (channel, i) * toFullScale));
                ASSERT_FLOAT_EQ (actual.getSample (channel, i), expected) << drive << ", sample " << i;
            }
    }

    // Below 1e-6 nothing is brought up to full scale: the saturation sees the quiet signal itself.
    auto quiet = dc (2, 10, 5.0e-7f);
    applyDrive (quiet, 1.0f);
    EXPECT_FLOAT_EQ (quiet.getSample (0, 3), std::tanh (9.0f * 5.0e-7f));

    // The peak is zero here, and dividing by it would fill the buffer with NaN; silence has to
    // stay silence.
    auto zero = silence (2, 10);
    applyDrive (zero, 1.0f);
    EXPECT_TRUE (bitIdentical (zero, silence (2, 10)));
}

//==============================================================================
TEST (WidthStep, ScalesTheSideSignalAroundTheMid)
{
    const auto input = twoChannelSignal (300, 44100.0);

    // Width 1 still goes through mid and side in this expectation, and the halving and adding may
    // round, hence a tolerance instead of equality.
    auto unchanged = input;
    applyWidth (unchanged, 1.0f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (unchanged.getSample (channel, i), input.getSample (channel, i), 2.0e-7f);

    auto mono = input;
    applyWidth (mono, 0.0f);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float mid = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
        ASSERT_EQ (mono.getSample (0, i), mid) << i;
        ASSERT_EQ (mono.getSample (1, i), mid) << i;
    }

    auto wide = input;
    applyWidth (wide, 2.0f);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float l = input.getSample (0, i);
        const float r = input.getSample (1, i);
        const float mid = (l + r) * 0.5f;
        // For l = 0.4 and r = 0.2 the mid is 0.3 and the doubled side 0.2, giving 0.5 and 0.1: the
        // difference doubles while the mean stays.
        const float side = ((l - r) * 0.5f) * 2.0f;
        ASSERT_EQ (wide.getSample (0, i), side + mid) << i;
        ASSERT_EQ (wide.getSample (1, i), mid - side) << i;
    }

    // Width 0 would alter a stereo pair the most, yet a buffer with one channel has no side signal
    // and must come back unchanged.
    auto single = noiseBurst (1, 50, 44100.0);
    const auto before = single;
    applyWidth (single, 0.0f);
    EXPECT_TRUE (bitIdentical (single, before));
}

//==============================================================================
TEST (Fades, RaisedCosinesAtBothEndsEachAtMostHalfTheBuffer)
{
    const struct
    {
        int length, fadeIn, fadeOut, expectedIn, expectedOut;
    } cases[] = {
        { 100, 10, 7, 10, 7 },    { 221, 441, 66, 110, 66 },  // a riser of one short step: the fade-in is cut to half
        { 40, 441, 441, 20, 20 }, { 2, 441, 441, 1, 1 },     { 1, 441, 441, 0, 0 },  // nothing to fade
        { 0, 10, 10, 0, 0 },      { 50, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto input = noiseBurst (2, c.length, 44100.0, 0.0, 0.8f, 7);
        auto actual = input;
        applyFades (actual, c.fadeIn, c.fadeOut);

        auto expected = input;

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* samples = expected.getWritePointer (channel);

            for (int i = 0; i < c.expectedIn; ++i)
                samples[i] *= 0.5f - std::cos (((float) i * floatPi) / (float) c.expectedIn) * 0.5f;

            for (int i = 0; i < c.expectedOut; ++i)
                samples[c.length - 1 - i] *= 0.5f - std::cos (((float) i * floatPi) / (float) c.expectedOut) * 0.5f;
        }

        EXPECT_TRUE (bitIdentical (actual, expected)) << c.length << " " << c.fadeIn << " " << c.fadeOut;

        if (c.expectedIn > 0)
        {
            EXPECT_EQ (actual.getSample (1, 0), 0.0f) << c.length;
        }

        if (c.expectedOut > 0)
        {
            EXPECT_EQ (actual.getSample (1, c.length - 1), 0.0f) << c.length;
        }

        // Samples between the fades stay as they were.
        for (int i = c.expectedIn; i < c.length - c.expectedOut; ++i)
            ASSERT_EQ (actual.getSample (0, i), input.getSample (0, i)) << c.length << ", sample " << i;
    }
}
