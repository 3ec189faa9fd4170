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

    /** numSamples of input through the network, one sample after another, into left and right.
        input may be left itself: a block's input is consumed before its outputs are written. */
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

        // Per line and sample of a block: where the line reads (the two neighbours and the fraction
        // between them) and where it writes. None of it depends on what the lines hold.
        float fractions[numLines][blockSamples];
        int readIndices[numLines][blockSamples];
        int nextIndices[numLines][blockSamples];
        int writeIndices[numLines][blockSamples];
        float diffused[blockSamples];
        float blockPhases[blockSamples][numLines];

        for (int start = 0; start < numSamples; start += blockSamples)
        {
            const int count = std::min (blockSamples, numSamples - start);

            for (int s = 0; s < count; ++s)
                diffused[s] = network.diffuserB.process (network.diffuserA.process (input[start + s]));

            // The phases of all lines advance side by side, apart from the sine calls.
            for (int s = 0; s < count; ++s)
            {
                float advanced[numLines];
                float reduced[numLines];

                for (int i = 0; i < numLines; ++i)
                {
                    blockPhases[s][i] = phases[i];
                    advanced[i] = phases[i] + phaseIncrement;
                    reduced[i] = advanced[i] - floatTwoPi;
                }

                for (int i = 0; i < numLines; ++i)
                    phases[i] = advanced[i] > floatTwoPi ? reduced[i] : advanced[i];
            }

            for (int i = 0; i < numLines; ++i)
            {
                float positionsRead[blockSamples];

                for (int s = 0; s < count; ++s)
                    positionsRead[s] = depth * std::sin (blockPhases[s][i]);

                // A block is shorter than any line, so the write position wraps at most once in it.
                // Both sides of every choice below are computed first, so the loops hold no
                // branches and vectorise; the chosen values are the ones the plain rule gives.
                const int position = positions[i];

                for (int s = 0; s < count; ++s)
                {
                    const int unwrapped = position + s;
                    const int wrapped = unwrapped - sizes[i];
                    writeIndices[i][s] = unwrapped >= sizes[i] ? wrapped : unwrapped;
                }

                const int next = position + count;
                positions[i] = next >= sizes[i] ? next - sizes[i] : next;

                // wrappedReadPosition, with its first lap taken in the vectorised loops. Each
                // candidate value lands in an array of its own before the choice between them.
                float candidates[blockSamples];

                for (int s = 0; s < count; ++s)
                {
                    positionsRead[s] = ((float) writeIndices[i][s] - lengths[i]) + positionsRead[s];
                    candidates[s] = positionsRead[s] + sizesAsFloat[i];
                }

                int negatives = 0;

                for (int s = 0; s < count; ++s)
                {
                    positionsRead[s] = positionsRead[s] < 0.0f ? candidates[s] : positionsRead[s];
                    negatives += positionsRead[s] < 0.0f ? 1 : 0;
                }

                if (negatives > 0)
                    for (int s = 0; s < count; ++s)
                        positionsRead[s] = wrappedReadPosition (positionsRead[s], sizesAsFloat[i]);

                for (int s = 0; s < count; ++s)
                    candidates[s] = positionsRead[s] - sizesAsFloat[i];

                for (int s = 0; s < count; ++s)
                {
                    const float r = positionsRead[s] >= sizesAsFloat[i] ? candidates[s] : positionsRead[s];
                    const int i0 = (int) r;
                    readIndices[i][s] = i0;
                    nextIndices[i][s] = i0 + 1 == sizes[i] ? 0 : i0 + 1;
                    fractions[i][s] = r - (float) i0;
                }
            }

            for (int s = 0; s < count; ++s)
            {
                float reads[numLines];

                for (int i = 0; i < numLines; ++i)
                {
                    const float* line = lines[i];
                    const float x0 = line[readIndices[i][s]];
                    const float x1 = line[nextIndices[i][s]];
                    reads[i] = (x1 - x0) * fractions[i][s] + x0;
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
                    lines[i][writeIndices[i][s]] = dampStates[i] + u * inputGains[i];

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
    const double rt60Samples = std::max (rt60Seconds, 0.01) * sampleRate;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        lengths[i] = std::max (48, (int) (lineMilliseconds[i] * ((double) size * 0.9 + 0.7) * sampleRate / 1000.0));
        lines[i].assign ((size_t) (lengths[i] + modulationSpare), 0.0f);
        writePositions[i] = 0;
        dampStates[i] = 0.0f;

        // Each line loses 60 dB in rt60Seconds.
        feedbackGains[i] = (float) std::pow (10.0, -3.0 * lengths[i] / rt60Samples);
        phases[i] = ((float) i * 0.125f * 2.0f) * floatPi;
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
