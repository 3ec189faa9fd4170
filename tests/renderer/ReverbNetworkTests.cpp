#include <gtest/gtest.h>

#include "InstructionSets.h"
#include "ReverbNetwork.h"
#include "TestSignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
    struct NetworkParameters
    {
        double rt60Seconds;
        float size;
        float dampingHz;
    };

    /** What renderReverb prepares its network with, formed in the same precision and order. */
    NetworkParameters parametersFor (const RiserSettings& settings)
    {
        const double build = stepSeconds (settings) * settings.count;
        const double size = std::min (build * 0.35 + 0.3, 1.0);
        const double rt60 = ((double) settings.swell * 1.3 + 0.35) * build;
        return { rt60, (float) size, settings.swell * 3500.0f + 4500.0f };
    }

    RiserSettings reverbSettings (double bpm, int grid, int count)
    {
        RiserSettings settings;
        settings.bpm = bpm;
        settings.grid = grid;
        settings.count = count;
        return settings;
    }

    /** The position the line reads from before any wrap, from the network's public state. */
    float unwrappedReadPosition (const ReverbNetwork& network, size_t line)
    {
        return ((float) network.writePositions[line] - (float) network.lengths[line])
               + network.depth * std::sin (network.phases[line]);
    }

    /** The read position as the plain rule "add the size while negative" gives it. */
    float literalReadPosition (float position, float lineSize)
    {
        while (position < 0.0f)
            position += lineSize;

        return position;
    }

    struct Hit
    {
        size_t line;
        int sample;

        bool operator== (const Hit& other) const { return line == other.line && sample == other.sample; }
    };

    struct SteppedRun
    {
        juce::AudioBuffer<float> output;
        std::vector<Hit> hitsAtSize;        // the plain rule gave exactly the line's size
        std::vector<Hit> wrapsPastOneSize;  // one lap was not enough to make the position non-negative
        int outOfRange = 0;                 // reads that wrappedReadPosition would place outside the line
        int checkedOutputs = 0;             // samples at which the outputs were rebuilt from the lines
        int mismatchedOutputs = 0;          // of those, outputs that differ from the rebuilt ones
    };

    /** Runs a prepared network over the mono sum of the word followed by tailSamples of silence, one
        processSample at a time, and checks every line's read position before each sample; the output
        is what renderReverb gives for the same network. */
    SteppedRun runStepped (ReverbNetwork& network, const juce::AudioBuffer<float>& word, int tailSamples)
    {
        SteppedRun run;
        const int wordLength = word.getNumSamples();
        const int length = wordLength + tailSamples;
        run.output.setSize (2, length);
        run.output.clear();

        for (int n = 0; n < length; ++n)
        {
            std::array<float, 8> reads {};
            bool unusual = false;

            for (size_t i = 0; i < 8; ++i)
            {
                const auto& line = network.lines[i];
                const float lineSize = (float) line.size();
                const float r = unwrappedReadPosition (network, i);

                if (r + lineSize < 0.0f)
                {
                    run.wrapsPastOneSize.push_back ({ i, n });
                    unusual = true;
                }

                if (literalReadPosition (r, lineSize) == lineSize)
                {
                    run.hitsAtSize.push_back ({ i, n });
                    unusual = true;
                }

                const float wrapped = wrappedReadPosition (r, lineSize);
                const int i0 = (int) wrapped;

                if (wrapped < 0.0f || i0 >= (int) line.size())
                {
                    ++run.outOfRange;
                    continue;
                }

                const int i1 = i0 + 1 == (int) line.size() ? 0 : i0 + 1;
                reads[i] = (line[(size_t) i1] - line[(size_t) i0]) * (wrapped - (float) i0) + line[(size_t) i0];
            }

            const float input = n < wordLength ? (word.getSample (0, n) + word.getSample (1, n)) * 0.5f : 0.0f;
            float left = 0.0f, right = 0.0f;
            network.processSample (input, left, right);
            run.output.setSample (0, n, left);
            run.output.setSample (1, n, right);

            // Where a position wraps in an unusual way, the network's outputs must come from reads
            // inside the lines.
            if (unusual)
            {
                ++run.checkedOutputs;

                const float expectedLeft = (((reads[0] - reads[2]) + reads[4]) - reads[6]) * 0.5f;
                const float expectedRight = (((reads[1] - reads[3]) + reads[5]) - reads[7]) * 0.5f;

                if (left != expectedLeft || right != expectedRight)
                    ++run.mismatchedOutputs;
            }
        }

        return run;
    }

    /** The network of renderReverb run one processSample after another: the plain form that the
        render's block kernels must match bit for bit. */
    juce::AudioBuffer<float> renderSampleBySample (const juce::AudioBuffer<float>& word, double sampleRate,
                                                   int tailSamples, const RiserSettings& settings)
    {
        const auto p = parametersFor (settings);
        ReverbNetwork network;
        network.prepare (sampleRate, p.rt60Seconds, p.size, p.dampingHz);

        const int wordLength = word.getNumSamples();
        juce::AudioBuffer<float> output (2, wordLength + tailSamples);

        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            const float input = n < wordLength ? (word.getSample (0, n) + word.getSample (1, n)) * 0.5f : 0.0f;
            float left = 0.0f, right = 0.0f;
            network.processSample (input, left, right);
            output.setSample (0, n, left);
            output.setSample (1, n, right);
        }

        return output;
    }

    /** Every instruction set that this CPU runs, from the portable form up. */
    std::vector<InstructionSet> instructionSetsOfThisCpu()
    {
        std::vector<InstructionSet> sets;

        for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2 })
            if ((int) set <= (int) bestInstructionSet())
                sets.push_back (set);

        return sets;
    }

    /** Puts the CPU's best instruction set back in use when a test that tries the others ends. */
    struct BestInstructionSetAfterwards
    {
        ~BestInstructionSetAfterwards() { useInstructionSet (bestInstructionSet()); }
    };

    int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (channel, i) != 0.0f)
                return i;

        return -1;
    }
}

TEST (Allpass, SetupSizesTheBufferFromTheTruncatedDelay)
{
    struct Case
    {
        double sampleRate;
        double milliseconds;
        size_t expectedSize;
    };

    for (auto c : { Case { 44100.0, 4.7, 207 }, Case { 44100.0, 1.9, 83 }, Case { 48000.0, 4.7, 225 },
                    Case { 96000.0, 1.9, 182 }, Case { 1000.0, 2.999, 2 }, Case { 1000.0, 1.0, 2 },
                    Case { 1000.0, 0.0, 2 }, Case { 8000.0, 0.3749, 2 }, Case { 8000.0, 0.375, 3 } })
    {
        Allpass section;
        section.buffer.assign (5, 1.0f);
        section.index = 3;
        section.setup (c.sampleRate, c.milliseconds, 0.62f);

        EXPECT_EQ (section.buffer.size(), c.expectedSize) << c.sampleRate << " Hz rate, " << c.milliseconds << " ms";
        EXPECT_EQ (section.index, 0);
        EXPECT_EQ (section.gain, 0.62f);

        for (auto b : section.buffer)
            EXPECT_EQ (b, 0.0f);
    }
}

TEST (Allpass, ProcessFeedsForwardAndBackThroughTheBuffer)
{
    // w = b g + x is stored, the output is b - g w; worked by hand with g = 0.5 and two samples of delay.
    Allpass section;
    section.setup (1000.0, 2.0, 0.5f);
    ASSERT_EQ (section.buffer.size(), 2u);

    const float inputs[] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, -2.0f };
    const float expected[] = { -0.5f, 0.0f, 0.75f, 0.0f, 0.125f, 1.0f };

    for (size_t n = 0; n < 6; ++n)
        EXPECT_EQ (section.process (inputs[n]), expected[n]) << "sample " << n;

    EXPECT_EQ (section.index, 0);
    EXPECT_EQ (section.buffer[0], 0.75f);
    EXPECT_EQ (section.buffer[1], -2.0f);

    // An allpass keeps the energy of an impulse.
    for (auto [milliseconds, gain] : { std::pair { 4.7, 0.62f }, std::pair { 1.9, 0.55f } })
    {
        Allpass diffuser;
        diffuser.setup (44100.0, milliseconds, gain);
        double energy = 0.0;

        for (int n = 0; n < 40000; ++n)
        {
            const double y = diffuser.process (n == 0 ? 1.0f : 0.0f);
            energy += y * y;
        }

        EXPECT_NEAR (energy, 1.0, 1.0e-5) << milliseconds << " ms";
    }
}

TEST (Allpass, ProcessBlockGivesTheSamplesOfProcess)
{
    // Blocks shorter and longer than the buffer, so that passes end inside a block and at its end.
    for (double milliseconds : { 2.0, 3.0, 5.0, 207.0 })
    {
        Allpass one, blocks;
        one.setup (1000.0, milliseconds, 0.62f);
        blocks.setup (1000.0, milliseconds, 0.62f);
        const auto input = testsignals::noiseBurst (1, 2000, 1000.0);
        std::vector<float> expected, output ((size_t) input.getNumSamples());

        for (int n = 0; n < input.getNumSamples(); ++n)
            expected.push_back (one.process (input.getSample (0, n)));

        int done = 0;

        for (int length : { 1, 2, 7, 64, 1 })
            for (int repeat = 0; repeat < 4; ++repeat, done += length)
                blocks.processBlock (input.getReadPointer (0) + done, output.data() + done, length);

        blocks.processBlock (input.getReadPointer (0) + done, output.data() + done, input.getNumSamples() - done);

        EXPECT_EQ (std::memcmp (output.data(), expected.data(), sizeof (float) * expected.size()), 0)
            << milliseconds << " ms";
        EXPECT_EQ (blocks.index, one.index);
    }

    // In place, as the reverb render diffuses its input.
    Allpass one, inPlace;
    one.setup (44100.0, 4.7, 0.62f);
    inPlace.setup (44100.0, 4.7, 0.62f);
    auto samples = testsignals::noiseBurst (1, 5000, 44100.0);
    std::vector<float> expected;

    for (int n = 0; n < samples.getNumSamples(); ++n)
        expected.push_back (one.process (samples.getSample (0, n)));

    inPlace.processBlock (samples.getReadPointer (0), samples.getWritePointer (0), samples.getNumSamples());
    EXPECT_EQ (std::memcmp (samples.getReadPointer (0), expected.data(), sizeof (float) * expected.size()), 0);
}

TEST (ReverbNetwork, PrepareSizesLinesGainsPhasesDampingAndDiffusersForTheDefaultRiser)
{
    ReverbNetwork network;

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (network.lines[i].empty());
        EXPECT_EQ (network.lengths[i], 0);
        EXPECT_EQ (network.writePositions[i], 0);
        EXPECT_EQ (network.feedbackGains[i], 0.0f);
        EXPECT_EQ (network.dampStates[i], 0.0f);
        EXPECT_EQ (network.phases[i], 0.0f);
    }

    EXPECT_EQ (network.dampCoefficient, 0.0f);
    EXPECT_EQ (network.phaseIncrement, 0.0f);
    EXPECT_EQ (network.depth, 0.0f);
    EXPECT_TRUE (network.diffuserA.buffer.empty());
    EXPECT_EQ (network.diffuserA.gain, 0.5f);

    // Defaults: 140 BPM, 1/16, count 8, swell 0.5.
    const RiserSettings settings;
    const double sampleRate = 44100.0;
    const auto p = parametersFor (settings);

    EXPECT_DOUBLE_EQ (stepSeconds (settings) * settings.count, 6.0 / 7.0);
    EXPECT_EQ (p.size, 0.6f);
    EXPECT_DOUBLE_EQ (p.rt60Seconds, 6.0 / 7.0);
    EXPECT_EQ (p.dampingHz, 6250.0f);

    network.dampStates.fill (0.3f);
    network.writePositions.fill (9);
    network.prepare (sampleRate, p.rt60Seconds, p.size, p.dampingHz);

    // Worked by hand. Each line is its time x (0.6 x 0.9 + 0.7 = 1.24) at 44.1 samples a millisecond,
    // truncated, with 96 samples of room for the modulation. Its feedback gain takes it 60 dB down in the
    // RT60 of 6/7 s = 37800 samples: 10^(-3 x length / 37800) = 10^(-length / 12600). The lines' phases
    // start an eighth of a turn apart.
    const struct
    {
        int length;
        float feedbackGain;
    } lines[] = {
        { 1296, 0.7891196f }, { 1700, 0.7329585f }, { 2072, 0.6847871f }, { 2367, 0.6488478f },
        { 2936, 0.5847687f }, { 3352, 0.5419613f }, { 3931, 0.4875463f }, { 4544, 0.4358781f },
    };

    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (testing::Message() << "line " << i);
        EXPECT_EQ (network.lengths[i], lines[i].length);
        EXPECT_EQ (network.lines[i].size(), (size_t) lines[i].length + 96);
        EXPECT_EQ (network.writePositions[i], 0);
        EXPECT_EQ (network.dampStates[i], 0.0f);
        EXPECT_NEAR (network.feedbackGains[i], lines[i].feedbackGain, 1.0e-6f);
        EXPECT_NEAR (network.phases[i], (float) i * juce::MathConstants<float>::pi / 4.0f, 1.0e-6f);

        for (auto sample : network.lines[i])
            ASSERT_EQ (sample, 0.0f);
    }

    // A one-pole damping at 6250 Hz: e^(-2 pi 6250 / 44100); a 0.31 Hz modulation 0.7 ms deep.
    EXPECT_NEAR (network.dampCoefficient, 0.4104611f, 1.0e-6f);
    EXPECT_NEAR (network.phaseIncrement, 4.416752e-5f, 1.0e-10f);
    EXPECT_NEAR (network.depth, 30.87f, 1.0e-4f);

    // Diffusers of 4.7 ms and 1.9 ms, truncated, starting at their first sample.
    EXPECT_EQ (network.diffuserA.buffer.size(), 207u);
    EXPECT_EQ (network.diffuserA.gain, 0.62f);
    EXPECT_EQ (network.diffuserA.index, 0);
    EXPECT_EQ (network.diffuserB.buffer.size(), 83u);
    EXPECT_EQ (network.diffuserB.gain, 0.55f);
    EXPECT_EQ (network.diffuserB.index, 0);
}

TEST (ReverbNetwork, PrepareKeepsItsLowerBounds)
{
    // At 1000 Hz the shorter lines fall below 48 samples and the 1.9 ms diffuser below 2; an RT60 of 0
    // counts as 0.01 s.
    ReverbNetwork network;
    network.prepare (1000.0, 0.0, 0.3f, 4500.0f);

    const int expectedLengths[] = { 48, 48, 48, 48, 52, 59, 69, 80 };

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (network.lengths[i], expectedLengths[i]) << "line " << i;
        EXPECT_EQ (network.lines[i].size(), (size_t) expectedLengths[i] + 96);
        EXPECT_EQ (network.feedbackGains[i], (float) std::pow (10.0, -3.0 * expectedLengths[i] / (0.01 * 1000.0)));
    }

    EXPECT_EQ (network.diffuserA.buffer.size(), 4u);
    EXPECT_EQ (network.diffuserB.buffer.size(), 2u);
}

TEST (RenderReverb, OutputHasTwoChannelsOfTailPlusWord)
{
    struct Case
    {
        int tailSamples;
        int wordLength;
    };

    for (auto c : { Case { 0, 1 }, Case { 1, 1 }, Case { 0, 1000 }, Case { 3000, 300 }, Case { 4410, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "tail " << c.tailSamples << ", word " << c.wordLength);
        const auto word = testsignals::noiseBurst (2, c.wordLength, 44100.0);
        const auto out = renderReverb (word, 44100.0, c.tailSamples, RiserSettings());

        EXPECT_EQ (out.getNumChannels(), 2);
        EXPECT_EQ (out.getNumSamples(), c.tailSamples + c.wordLength);

        EXPECT_TRUE (testsignals::allFinite (out));

        // Long enough for the first echoes: the tail after the word carries the reverb.
        if (c.tailSamples >= 3000)
        {
            for (int k = 0; k < 2; ++k)
                EXPECT_GT (testsignals::energy (out, k, c.wordLength, c.tailSamples), 0.0);
        }
    }
}

TEST (RenderReverb, SilentInputGivesSilence)
{
    for (double sampleRate : { 44100.0, 192000.0 })
    {
        const auto out = renderReverb (testsignals::silence (2, 2000), sampleRate, 20000, RiserSettings());
        ASSERT_EQ (out.getNumSamples(), 22000);

        for (int k = 0; k < 2; ++k)
            for (int n = 0; n < out.getNumSamples(); ++n)
                ASSERT_EQ (out.getSample (k, n), 0.0f) << sampleRate << " Hz, channel " << k << ", sample " << n;
    }
}

TEST (RenderReverb, ImpulseEchoesFirstOnTheLeftAfterTheShortestLine)
{
    const RiserSettings settings;
    const auto p = parametersFor (settings);
    ReverbNetwork network;
    network.prepare (44100.0, p.rt60Seconds, p.size, p.dampingHz);
    const float earliest = (float) network.lengths[0] - network.depth - 1.0f;
    const float latest = (float) network.lengths[0] + network.depth + 1.0f;

    // The word's mono sum is an impulse either way: both channels, or one channel at double height.
    for (auto [leftValue, rightValue] :
         { std::pair { 1.0f, 1.0f }, std::pair { 2.0f, 0.0f }, std::pair { 0.0f, -0.5f } })
    {
        juce::AudioBuffer<float> word (2, 1);
        word.setSample (0, 0, leftValue);
        word.setSample (1, 0, rightValue);
        const auto out = renderReverb (word, 44100.0, 4000, settings);

        const int firstLeft = firstNonZero (out, 0);
        const int firstRight = firstNonZero (out, 1);
        SCOPED_TRACE (testing::Message() << "first left " << firstLeft << ", first right " << firstRight);

        ASSERT_GE (firstLeft, 0);
        ASSERT_GE (firstRight, 0);
        EXPECT_GE ((float) firstLeft, earliest);
        EXPECT_LE ((float) firstLeft, latest);
        EXPECT_GE ((float) firstRight, earliest);
        EXPECT_LT (firstLeft, firstRight);
    }
}

TEST (RenderReverb, TwoRendersAreBitIdentical)
{
    const auto word = testsignals::noiseBurst (2, 8000, 48000.0, 0.05);
    RiserSettings settings;
    settings.swell = 0.8f;
    settings.count = 5;

    const auto first = renderReverb (word, 48000.0, 30000, settings);
    const auto second = renderReverb (word, 48000.0, 30000, settings);
    EXPECT_TRUE (testsignals::bitIdentical (first, second));
    EXPECT_GT (testsignals::energy (first, 0, 0, first.getNumSamples()), 0.0);
}

TEST (ReverbNetwork, ReadsStayInsideTheLinesAt192kHz)
{
    // At 192 kHz the modulation swings 134 samples, past the 96 spare ones: line 6 starts at the deepest
    // point of its cycle, so near write position 0 its read position needs two laps to become non-negative.
    const double sampleRate = 192000.0;
    RiserSettings settings;
    settings.count = 2;
    const auto p = parametersFor (settings);
    const int tail = std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate)) * settings.count;
    const auto word = testsignals::noiseBurst (2, 9600, sampleRate, 0.02);

    ReverbNetwork network;
    network.prepare (sampleRate, p.rt60Seconds, p.size, p.dampingHz);
    EXPECT_GT (network.depth, 96.0f);

    const auto run = runStepped (network, word, tail);

    EXPECT_EQ (run.outOfRange, 0);
    ASSERT_FALSE (run.wrapsPastOneSize.empty());
    EXPECT_EQ (run.wrapsPastOneSize.front().line, 6u);
    EXPECT_EQ (run.wrapsPastOneSize.front().sample, 0);
    EXPECT_GT (run.checkedOutputs, 0);
    EXPECT_EQ (run.mismatchedOutputs, 0);
    EXPECT_TRUE (testsignals::bitIdentical (run.output, renderReverb (word, sampleRate, tail, settings)));

    EXPECT_TRUE (testsignals::allFinite (run.output));
}

TEST (WrappedReadPosition, TinyNegativePositionDoesNotLandOnTheSize)
{
    for (float lineSize : { 144.0f, 1392.0f, 1521.0f, 4509.0f, 7781.0f })
    {
        SCOPED_TRACE (testing::Message() << "line size " << lineSize);

        // Less than half a step of the float grid at lineSize: adding lineSize rounds back to lineSize.
        const float tiny = -std::numeric_limits<float>::epsilon() * lineSize * 0.25f;
        ASSERT_LT (tiny, 0.0f);
        EXPECT_EQ (tiny + lineSize, lineSize);
        EXPECT_EQ (literalReadPosition (tiny, lineSize), lineSize);

        const float wrapped = wrappedReadPosition (tiny, lineSize);
        EXPECT_GE (wrapped, 0.0f);
        EXPECT_LT (wrapped, lineSize);
        EXPECT_LT ((int) wrapped, (int) lineSize);

        // Ordinary positions: unchanged inside the line, one or two laps up from below it.
        EXPECT_EQ (wrappedReadPosition (0.0f, lineSize), 0.0f);
        EXPECT_EQ (wrappedReadPosition (17.25f, lineSize), 17.25f);
        EXPECT_EQ (wrappedReadPosition (lineSize - 0.5f, lineSize), lineSize - 0.5f);
        EXPECT_EQ (wrappedReadPosition (-0.5f, lineSize), -0.5f + lineSize);
        EXPECT_EQ (wrappedReadPosition (-lineSize - 38.4f, lineSize), (-lineSize - 38.4f + lineSize) + lineSize);
    }
}

TEST (WrappedReadPosition, OrdinaryRendersThatHitTheSizeStayInsideTheLines)
{
    // In these renders a modulated read position falls a hair below 0 at one sample, where adding the
    // line's size rounds to the size itself: one past the last sample.
    struct Case
    {
        double bpm;
        int count;
        Hit expectedHit;
    };

    const double sampleRate = 44100.0;
    const auto word = testsignals::sineBurst (2, 17640, sampleRate, 220.0, 0.1, 0.5f, 0.3);

    for (auto c : { Case { 120.0, 10, { 0, 2942 } }, Case { 140.0, 16, { 5, 41699 } } })
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, 1/16 x " << c.count);
        const auto settings = reverbSettings (c.bpm, RiserGrid::sixteenth, c.count);
        const int tail = std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate)) * settings.count;
        const auto p = parametersFor (settings);

        ReverbNetwork network;
        network.prepare (sampleRate, p.rt60Seconds, p.size, p.dampingHz);
        const auto run = runStepped (network, word, tail);

        EXPECT_NE (std::find (run.hitsAtSize.begin(), run.hitsAtSize.end(), c.expectedHit), run.hitsAtSize.end());
        EXPECT_EQ (run.outOfRange, 0);
        EXPECT_EQ (run.checkedOutputs, (int) run.hitsAtSize.size());
        EXPECT_EQ (run.mismatchedOutputs, 0);

        // The stepped network is the one renderReverb runs, so the render meets the same positions.
        EXPECT_TRUE (testsignals::bitIdentical (run.output, renderReverb (word, sampleRate, tail, settings)));
    }
}

TEST (RenderReverb, EveryInstructionSetGivesTheSamplesOfTheSampleBySampleNetwork)
{
    struct Case
    {
        double sampleRate;
        double bpm;
        int grid;
        int count;
        float swell;
        int wordLength;
    };

    const BestInstructionSetAfterwards restore;

    // 1 kHz: lines at their floor of 48 samples, shorter than a block, and a diffuser of 2 samples.
    // 44.1 kHz at 120 BPM: a read a hair below 0 rounds to the line's size. Above 137 kHz the
    // modulation reaches the newest samples of the lines and needs a second lap at 192 kHz. 60 BPM,
    // 1/4 x 12: 12 s, past what the renders keep of the modulation.
    for (const auto& c : { Case { 1000.0, 140.0, 2, 8, 0.5f, 300 }, Case { 8000.0, 140.0, 3, 16, 0.0f, 1700 },
                           Case { 44100.0, 120.0, 2, 10, 0.5f, 17640 }, Case { 48000.0, 140.0, 2, 8, 1.0f, 9000 },
                           Case { 96000.0, 140.0, 3, 4, 0.5f, 5000 }, Case { 176400.0, 140.0, 3, 4, 0.8f, 3000 },
                           Case { 192000.0, 140.0, 2, 2, 0.5f, 9600 }, Case { 384000.0, 140.0, 3, 2, 0.5f, 4000 },
                           Case { 48000.0, 60.0, 0, 12, 0.5f, 2000 } })
    {
        auto settings = reverbSettings (c.bpm, c.grid, c.count);
        settings.swell = c.swell;
        const int tail = std::max (1, juce::roundToInt (stepSeconds (settings) * c.sampleRate)) * settings.count;
        const auto word = testsignals::sineWithNoise (c.wordLength, c.sampleRate, 220.0, 0.7, 0.1f, c.wordLength);
        const auto expected = renderSampleBySample (word, c.sampleRate, tail, settings);
        ASSERT_GT (testsignals::energy (expected, 1, c.wordLength, tail), 0.0);

        for (const auto set : instructionSetsOfThisCpu())
        {
            useInstructionSet (set);
            EXPECT_TRUE (testsignals::bitIdentical (renderReverb (word, c.sampleRate, tail, settings), expected))
                << c.sampleRate << " Hz, " << c.bpm << " BPM, instruction set " << (int) set;
        }
    }
}
