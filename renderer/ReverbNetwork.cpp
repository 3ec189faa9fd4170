#include "ReverbNetwork.h"

#include <cmath>

namespace
{
    constexpr float floatPi = 3.1415927f;
    constexpr float floatTwoPi = 6.2831855f;
    constexpr double lineMilliseconds[ReverbNetwork::numLines] = { 23.7, 31.1, 37.9, 43.3, 53.7, 61.3, 71.9, 83.1 };

    // Spare samples behind each line's nominal delay for the modulation to swing into.
    constexpr int modulationSpare = 96;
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
    const float u = diffuserB.process (diffuserA.process (input));

    std::array<float, numLines> reads;
    float sum = 0.0f;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const auto& line = lines[i];
        const int lineSize = (int) line.size();

        const float r = wrappedReadPosition (((float) writePositions[i] - (float) lengths[i]) + depth * std::sin (phases[i]),
                                             (float) lineSize);
        const int i0 = (int) r;
        const int i1 = i0 + 1 == lineSize ? 0 : i0 + 1;
        reads[i] = (line[(size_t) i1] - line[(size_t) i0]) * (r - (float) i0) + line[(size_t) i0];

        phases[i] += phaseIncrement;

        if (phases[i] > floatTwoPi)
            phases[i] -= floatTwoPi;

        sum += reads[i];
    }

    // Householder reflection of order 8: each line is fed its own read minus a quarter of the sum.
    const float reflection = sum * 0.25f;

    for (size_t i = 0; i < (size_t) numLines; ++i)
        dampStates[i] = ((reads[i] - reflection) * feedbackGains[i]) * (1.0f - dampCoefficient) + dampCoefficient * dampStates[i];

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        auto& line = lines[i];
        line[(size_t) writePositions[i]] = dampStates[i] + u * ((i % 2) == 0 ? 0.5f : -0.5f);

        if (++writePositions[i] == (int) line.size())
            writePositions[i] = 0;
    }

    left = (((reads[0] - reads[2]) + reads[4]) - reads[6]) * 0.5f;
    right = (((reads[1] - reads[3]) + reads[5]) - reads[7]) * 0.5f;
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

    for (int n = 0; n < length; ++n)
    {
        const float input = n < wordLength ? (wordLeft[n] + wordRight[n]) * 0.5f : 0.0f;
        network.processSample (input, left[n], right[n]);
    }

    return output;
}
