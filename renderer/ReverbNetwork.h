#pragma once

#include "ReverbKernels.h"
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

    /** numSamples through the section, one after another; output may be input itself. */
    void processBlock (const float* input, float* output, int numSamples);
};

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
    std::array<float, numLines> phases {};  // radians, within [0, 2 pi]
    float dampCoefficient = 0.0f;
    float phaseIncrement = 0.0f;  // radians per sample
    float depth = 0.0f;           // samples
    Allpass diffuserA;            // 4.7 ms, gain 0.62
    Allpass diffuserB;            // 1.9 ms, gain 0.55

    void prepare (double sampleRate, double rt60Seconds, float size, float dampingHz);

    /** One sample through the network, step by step: the plain form, which renderReverb's block
        kernels give bit for bit. */
    void processSample (float input, float& left, float& right);
};

/** The reverb's wet output alone: 2 channels of tailSamples + the word's length samples, the
    mono sum of the reversed word followed by tailSamples of silence fed through the network. The
    lines run in blocks on the vector kernels of the instruction set in use, their modulation taken
    from ModulationCache::shared() or computed on the render threads. */
juce::AudioBuffer<float> renderReverb (const juce::AudioBuffer<float>& reversedWord, double sampleRate, int tailSamples,
                                       const RiserSettings& settings);
