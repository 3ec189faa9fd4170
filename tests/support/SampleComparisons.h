#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

/** Sample comparisons that a NaN cannot slip through: a NaN sample makes the result NaN, so that
    every ordered comparison of it fails. */
namespace samplecheck
{
    /** The largest magnitude over all channels; NaN when any sample is NaN. */
    inline float peak (const juce::AudioBuffer<float>& buffer)
    {
        float result = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto magnitude = std::abs (buffer.getSample (channel, i));

                if (std::isnan (magnitude))
                    return magnitude;

                result = std::max (result, magnitude);
            }

        return result;
    }

    /** The largest difference between two buffers of the same shape; infinity for different shapes,
        NaN when either holds a NaN. */
    inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return std::numeric_limits<float>::infinity();

        float result = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const auto difference = std::abs (a.getSample (channel, i) - b.getSample (channel, i));

                if (std::isnan (difference))
                    return difference;

                result = std::max (result, difference);
            }

        return result;
    }
}  // namespace samplecheck
