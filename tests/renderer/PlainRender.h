#pragma once

#include "RiserSettings.h"

#include <array>
#include <vector>

/** The riser render written the plain way: every step one sample at a time, its float operations in
    exactly the order that defines the riser, with no blocks, no vectors, no threads and no caches. It
    is the renderer's oracle: the tests demand bit-identical samples from both, and the benchmark times
    the two side by side. Each step has the name and arguments of its fast counterpart.

    Only settings arithmetic comes from the renderer, none of its steps: stepSeconds (seconds of a
    grid step), clampedSettings (settings brought into their ranges) and isUsableSampleRate. */
namespace plain
{
    /** One-pole low-pass in single precision. */
    struct OnePole
    {
        float coefficient = 0.0f;
        float state = 0.0f;

        void setup (double sampleRate, float frequency);
        float process (float x);
    };

    /** RBJ low-pass or high-pass section: double coefficients and state, float in and out. */
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        void setup (double sampleRate, double frequency, double q, bool highPass);
        float process (float x);
        void reset();
    };

    /** One Schroeder allpass section. */
    struct Allpass
    {
        std::vector<float> buffer;
        int index = 0;
        float gain = 0.5f;

        void setup (double sampleRate, double milliseconds, float newGain);
        float process (float x);
    };

    /** Two diffusers, then eight modulated feedback delay lines with a Householder matrix and damping. */
    struct ReverbNetwork
    {
        static constexpr int numLines = 8;

        std::array<std::vector<float>, numLines> lines;
        std::array<int, numLines> lengths {};
        std::array<int, numLines> writePositions {};
        std::array<float, numLines> feedbackGains {};
        std::array<float, numLines> dampStates {};
        std::array<float, numLines> phases {};
        float dampCoefficient = 0.0f;
        float phaseIncrement = 0.0f;
        float depth = 0.0f;
        Allpass diffuserA;
        Allpass diffuserB;

        void prepare (double sampleRate, double rt60Seconds, float size, float dampingHz);
        void processSample (float input, float& left, float& right);
    };

    juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word, double sampleRate,
                                          const RiserSettings& settings);

    juce::AudioBuffer<float> renderReverb (const juce::AudioBuffer<float>& reversedWord, double sampleRate,
                                           int tailSamples, const RiserSettings& settings);

    juce::AudioBuffer<float> renderDelay (const juce::AudioBuffer<float>& reversedWord, double sampleRate,
                                          int stepSamples, const RiserSettings& settings);

    void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate);
    void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate);
    void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples);
    void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples);
    void applyHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency);
    void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone);
    void applyDrive (juce::AudioBuffer<float>& buffer, float drive);
    void applyWidth (juce::AudioBuffer<float>& buffer, float width);
    void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples);

    int sanitize (juce::AudioBuffer<float>& buffer);
    void normaliseToDb (juce::AudioBuffer<float>& buffer, float db);
    void reverseChannels (juce::AudioBuffer<float>& buffer);
    float dbToGain (float db);
}
