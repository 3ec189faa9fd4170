#include "BufferOperations.h"

#include <algorithm>
#include <cmath>

// These loops read the samples themselves: juce::AudioBuffer skips reverse() and getMagnitude()
// for a buffer flagged as clear, and its getMagnitude() does not see NaN.

int sanitize (juce::AudioBuffer<float>& buffer)
{
    int replaced = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++replaced;
            }
        }
    }

    return replaced;
}

float peakMagnitude (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float magnitude = std::abs (samples[i]);

            if (std::isnan (magnitude))
                return magnitude;

            peak = std::max (peak, magnitude);
        }
    }

    return peak;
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
