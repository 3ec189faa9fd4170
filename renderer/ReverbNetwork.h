#pragma once

#include "RiserSettings.h"

#include <array>
#include <vector>

/** One Schroeder allpass section. */
struct Allpass
{
    std::vector<float> buffer;
    int index = 0;
    float gain = 0.5f;

    void setup (double sampleRate, double milliseconds, float newGain);

    float process (float x)
    {
        const float b = buffer[(size_t) index];
        const float w = b * gain + x;
        buffer[(size_t) index] = w;

        if (++index == (int) buffer.size())
            index = 0;

        return b - gain * w;
    }
};

/** Where a modulated read lands inside a line of lineSize samples. Adding lineSize to a tiny
    negative position can round to lineSize itself, one past the last sample: that wraps to 0. */
inline float wrappedReadPosition (float position, float lineSize)
{
    while (position < 0.0f)
        position += lineSize;

    if (position >= lineSize)
        position -= lineSize;

    return position;
}

/** Two input diffusers, then eight modulated feedback delay lines with a Householder feedback
    matrix and damping in each feedback path. Mono in, stereo out. */
struct ReverbNetwork
{
    static constexpr int numLines = 8;

    std::array<std::vector<float>, numLines> lines;
    std::array<int, numLines> lengths {};
    std::array<int, numLines> writePositions {};
    std::array<float, numLines> feedbackGains {};
    std::array<float, numLines> dampStates {};
    std::array<float, numLines> phases {};     // radians, within [0, 2 pi]
    float dampCoefficient = 0.0f;
    float phaseIncrement = 0.0f;               // radians per sample
    float depth = 0.0f;                        // samples
    Allpass diffuserA;                         // 4.7 ms, gain 0.62
    Allpass diffuserB;                         // 1.9 ms, gain 0.55

    void prepare (double sampleRate, double rt60Seconds, float size, float dampingHz);
    void processSample (float input, float& left, float& right);
};

/** The reverb's wet output alone: 2 channels of tailSamples + the word's length samples, the
    mono sum of the reversed word followed by tailSamples of silence fed through the network. */
juce::AudioBuffer<float> renderReverb (const juce::AudioBuffer<float>& reversedWord,
                                       double sampleRate,
                                       int tailSamples,
                                       const RiserSettings& settings);
