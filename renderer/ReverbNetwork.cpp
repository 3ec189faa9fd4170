#include "ReverbNetwork.h"

#include <cmath>

namespace
{
    constexpr float floatPi = 3.1415927f;
    constexpr float floatTwoPi = 6.2831855f;
    constexpr double lineMilliseconds[ReverbNetwork::numLines] = { 23.7, 31.1, 37.9, 43.3, 53.7, 61.3, 71.9, 83.1 };

    // Spare samples behind each line's nominal delay for the modulation to swing into.
    constexpr int modulationSpare = 96;

    // The sines and the diffusion of a block of samples are taken in loops of their own, so the
    // sample loop of the lines calls nothing and keeps the lines' state in registers and flat arrays.
    constexpr int blockSamples = 64;

    /** input through the network into left and right, sample by sample as processSample describes
        it. input may be left itself: a block's input is consumed before its outputs are written. */
    void runNetwork (ReverbNetwork& network, const float* input, float* left, float* right, int numSamples)
    {
        constexpr int numLines = ReverbNetwork::numLines;

        float* lines[numLines];
        int sizes[numLines];
        int positions[numLines];
        float lengths[numLines];
        float sizesAsFloat[numLines];
        float feedbackGains[numLines];
        float dampStates[numLines];
        float phases[numLines];
        float inputGains[numLines];

        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            lines[i] = network.lines[i].data();
            sizes[i] = (int) network.lines[i].size();
            positions[i] = network.writePositions[i];
            lengths[i] = (float) network.lengths[i];
            sizesAsFloat[i] = (float) sizes[i];
            feedbackGains[i] = network.feedbackGains[i];
            dampStates[i] = network.dampStates[i];
            phases[i] = network.phases[i];
            inputGains[i] = (i % 2) == 0 ? 0.5f : -0.5f;
        }

        const float dampCoefficient = network.dampCoefficient;
        const float dampInputGain = 1.0f - dampCoefficient;
        const float phaseIncrement = network.phaseIncrement;
        const float depth = network.depth;

        float modulation[blockSamples][numLines];
        float diffused[blockSamples];

        for (int start = 0; start < numSamples; start += blockSamples)
        {
            const int count = std::min (blockSamples, numSamples - start);

            for (int s = 0; s < count; ++s)
                diffused[s] = network.diffuserB.process (network.diffuserA.process (input[start + s]));

            for (int i = 0; i < numLines; ++i)
            {
                float phase = phases[i];

                for (int s = 0; s < count; ++s)
                {
                    modulation[s][i] = depth * std::sin (phase);
                    phase += phaseIncrement;

                    if (phase > floatTwoPi)
                        phase -= floatTwoPi;
                }

                phases[i] = phase;
            }

            for (int s = 0; s < count; ++s)
            {
                float reads[numLines];

                for (int i = 0; i < numLines; ++i)
                {
                    const float r = wrappedReadPosition (((float) positions[i] - lengths[i]) + modulation[s][i],
                                                         sizesAsFloat[i]);
                    const int i0 = (int) r;
                    const int i1 = i0 + 1 == sizes[i] ? 0 : i0 + 1;
                    const float* line = lines[i];
                    reads[i] = (line[i1] - line[i0]) * (r - (float) i0) + line[i0];
                }

                float sum = 0.0f;

                for (int i = 0; i < numLines; ++i)
                    sum += reads[i];

                // Householder reflection of order 8: each line is fed its own read minus a quarter of the sum.
                const float reflection = sum * 0.25f;

                for (int i = 0; i < numLines; ++i)
                    dampStates[i] = ((reads[i] - reflection) * feedbackGains[i]) * dampInputGain
                                    + dampCoefficient * dampStates[i];

                const float u = diffused[s];

                for (int i = 0; i < numLines; ++i)
                {
                    lines[i][positions[i]] = dampStates[i] + u * inputGains[i];

                    if (++positions[i] == sizes[i])
                        positions[i] = 0;
                }

                left[start + s] = (((reads[0] - reads[2]) + reads[4]) - reads[6]) * 0.5f;
                right[start + s] = (((reads[1] - reads[3]) + reads[5]) - reads[7]) * 0.5f;
            }
        }

        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            network.writePositions[i] = positions[i];
            network.dampStates[i] = dampStates[i];
            network.phases[i] = phases[i];
        }
    }
}

void Allpass::setup (double sampleRate, double milliseconds, float newGain)
{
    buffer.assign ((size_t) std::max (2, (int) (sampleRate * milliseconds / 1000.0)), 0.0f);
    index = 0;
    gain = newGain;
}

void ReverbNetwork::prepare (double sampleRate, double rt60Seconds, float size, float dampingHz)
{
    for (int i = 0; i < numLines; ++i)
    {
        lengths[(size_t) i] = std::max (48, (int) (lineMilliseconds[i] * ((double) size * 0.9 + 0.7) * sampleRate / 1000.0));
        lines[(size_t) i].assign ((size_t) (lengths[(size_t) i] + modulationSpare), 0.0f);
        writePositions[(size_t) i] = 0;
        dampStates[(size_t) i] = 0.0f;

        // Each line loses 60 dB in rt60Seconds.
        feedbackGains[(size_t) i] = (float) std::pow (10.0, -3.0 * lengths[(size_t) i] / (std::max (rt60Seconds, 0.01) * sampleRate));
        phases[(size_t) i] = ((float) i * 0.125f * 2.0f) * floatPi;
    }

    dampCoefficient = std::exp ((dampingHz * -floatTwoPi) / (float) sampleRate);
    phaseIncrement = 1.9477875f / (float) sampleRate;   // 2 pi x 0.31 Hz
    depth = (float) (sampleRate * 0.0007);

    diffuserA.setup (sampleRate, 4.7, 0.62f);
    diffuserB.setup (sampleRate, 1.9, 0.55f);
}

void ReverbNetwork::processSample (float input, float& left, float& right)
{
    runNetwork (*this, &input, &left, &right, 1);
}

juce::AudioBuffer<float> renderReverb (const juce::AudioBuffer<float>& reversedWord,
                                       double sampleRate,
                                       int tailSamples,
                                       const RiserSettings& settings)
{
    const int wordLength = reversedWord.getNumSamples();
    const int length = tailSamples + wordLength;

    juce::AudioBuffer<float> output (2, length);
    output.clear();

    const double buildSeconds = stepSeconds (settings) * settings.count;
    const double size = std::min (buildSeconds * 0.35 + 0.3, 1.0);
    const double rt60Seconds = ((double) settings.swell * 1.3 + 0.35) * buildSeconds;
    const float dampingHz = settings.swell * 3500.0f + 4500.0f;

    ReverbNetwork network;
    network.prepare (sampleRate, rt60Seconds, (float) size, dampingHz);

    const auto* wordLeft = reversedWord.getReadPointer (0);
    const auto* wordRight = reversedWord.getReadPointer (1);
    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);

    // The mono input goes into the left channel, which the network then overwrites block by block;
    // after the word the input is the silence the channel was cleared to.
    for (int n = 0; n < wordLength; ++n)
        left[n] = (wordLeft[n] + wordRight[n]) * 0.5f;

    runNetwork (network, left, left, right, length);

    return output;
}
