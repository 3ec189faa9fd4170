#include "BufferOperations.h"

#include <algorithm>
#include <cmath>
#include <limits>

// These loops read the samples themselves: juce::AudioBuffer skips reverse() and getMagnitude()
// for a buffer flagged as clear, and its getMagnitude() does not see NaN.

int sanitize (juce::AudioBuffer<float>& buffer)
{
    int replaced = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        // Every sample is stored back, unchanged when finite, so the loop has no branch and vectorises.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = samples[i];
            const bool finite = std::isfinite (x);
            samples[i] = finite ? x : 0.0f;
            replaced += finite ? 0 : 1;
        }
    }

    return replaced;
}

float largestMagnitude (const float* samples, int numSamples, float peak)
{
    // Eight running maxima side by side, so the loop vectorises. A NaN loses every comparison and
    // every magnitude is at least +0, so the order in which they meet leaves the result unchanged.
    constexpr int lanes = 8;
    float lanePeaks[lanes];

    for (auto& lanePeak : lanePeaks)
        lanePeak = peak;

    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        for (int lane = 0; lane < lanes; ++lane)
        {
            const float magnitude = std::abs (samples[i + lane]);
            lanePeaks[lane] = lanePeaks[lane] < magnitude ? magnitude : lanePeaks[lane];
        }
    }

    for (; i < numSamples; ++i)
        lanePeaks[0] = std::max (lanePeaks[0], std::abs (samples[i]));

    for (auto lanePeak : lanePeaks)
        peak = std::max (peak, lanePeak);

    return peak;
}

float peakMagnitude (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    bool holdsNaN = false;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        peak = largestMagnitude (samples, buffer.getNumSamples(), peak);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            holdsNaN = holdsNaN || std::isnan (samples[i]);
    }

    return holdsNaN ? std::numeric_limits<float>::quiet_NaN() : peak;
}

void normaliseToDb (juce::AudioBuffer<float>& buffer, float db)
{
    const float peak = peakMagnitude (buffer);

    if (! std::isfinite (peak) || peak < 1.0e-6f)
        return;

    const float gain = dbToGain (db) / peak;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), gain, buffer.getNumSamples());
}

void reverseChannels (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        std::reverse (samples, samples + buffer.getNumSamples());
    }
}

float dbToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}
