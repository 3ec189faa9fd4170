#pragma once

#include "SampleComparisons.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

/** Small synthetic signals for the renderer tests. All of them are deterministic. */
namespace testsignals
{
    /** A buffer of the given size, every sample 0. */
    inline juce::AudioBuffer<float> silence (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        return buffer;
    }

    /** Silence with one sample of the given value on every channel. */
    inline juce::AudioBuffer<float> click (int numChannels, int numSamples, int position, float value = 1.0f)
    {
        auto buffer = silence (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.setSample (channel, position, value);

        return buffer;
    }

    /** The same value in every sample of every channel. */
    inline juce::AudioBuffer<float> dc (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, numSamples);

        return buffer;
    }

    /** A mono buffer holding exactly these samples. */
    inline juce::AudioBuffer<float> fromSamples (std::initializer_list<float> samples)
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        int i = 0;

        for (auto sample : samples)
            buffer.setSample (0, i++, sample);

        return buffer;
    }

    /** A copy of source that JUCE still flags as cleared (hasBeenCleared() is true) although it holds
        source's samples: written through channel pointers taken before clear(), as code that keeps its
        write pointers does. JUCE's copyFrom, reverse and getMagnitude treat such a buffer as silent. */
    inline juce::AudioBuffer<float> flaggedClearCopy (const juce::AudioBuffer<float>& source)
    {
        juce::AudioBuffer<float> buffer (source.getNumChannels(), source.getNumSamples());
        auto* const* channels = buffer.getArrayOfWritePointers();
        buffer.clear();

        for (int channel = 0; channel < source.getNumChannels(); ++channel)
            std::memcpy (channels[channel], source.getReadPointer (channel),
                         sizeof (float) * (size_t) source.getNumSamples());

        return buffer;
    }

    /** Sets [begin, end) of every channel to value: DC steps and rectangular bursts. */
    inline void fillRange (juce::AudioBuffer<float>& buffer, int begin, int end, float value)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = begin; i < end; ++i)
                buffer.setSample (channel, i, value);
    }

    /** Silence with a sine of frequencyHz in [begin, end) on every channel, phase 0 at begin, rising
        linearly from 0 to amplitude over attackSamples and cut off at end. */
    inline juce::AudioBuffer<float> gatedSine (int numChannels, int numSamples, double sampleRate, double frequencyHz,
                                               float amplitude, int begin, int end, int attackSamples)
    {
        auto buffer = silence (numChannels, numSamples);

        for (int i = begin; i < end; ++i)
        {
            const double t = i - begin;
            const double gain = attackSamples > 0 ? std::min (1.0, t / attackSamples) : 1.0;
            const double phase = 2.0 * juce::MathConstants<double>::pi * frequencyHz * t / sampleRate;
            const auto value = (float) (std::sin (phase) * amplitude * gain);

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, i, value);
        }

        return buffer;
    }

    /** Uniform noise in [-amplitude, amplitude) under an exponential decay of decaySeconds (0: none);
        each channel has its own noise, all of it fixed by the seed. */
    inline juce::AudioBuffer<float> noiseBurst (int numChannels, int numSamples, double sampleRate,
                                                double decaySeconds = 0.0, float amplitude = 0.5f,
                                                juce::int64 seed = 1234)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const double envelope = decaySeconds > 0.0 ? std::exp (-i / (decaySeconds * sampleRate)) : 1.0;
                buffer.setSample (channel, i, (float) ((random.nextFloat() * 2.0f - 1.0f) * amplitude * envelope));
            }

        return buffer;
    }

    /** A sine of frequencyHz in every channel (channel c starts at phase c x phaseStepPerChannel) under
        an exponential decay of decaySeconds (0: none). */
    inline juce::AudioBuffer<float> sineBurst (int numChannels, int numSamples, double sampleRate, double frequencyHz,
                                               double decaySeconds = 0.0, float amplitude = 0.5f,
                                               double phaseStepPerChannel = 0.0)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const double envelope = decaySeconds > 0.0 ? std::exp (-i / (decaySeconds * sampleRate)) : 1.0;
                const double phase = 2.0 * juce::MathConstants<double>::pi * frequencyHz * i / sampleRate
                                     + channel * phaseStepPerChannel;
                buffer.setSample (channel, i, (float) (std::sin (phase) * amplitude * envelope));
            }

        return buffer;
    }

    /** A stereo sine of frequencyHz (the right channel phaseShift radians ahead) with noise added:
        loud from the first to the last sample and different on the two channels, so that fades,
        channel mix-ups and filter state carried from one channel into the next all show. */
    inline juce::AudioBuffer<float> sineWithNoise (int numSamples, double sampleRate, double frequencyHz,
                                                   double phaseShift, float noiseAmplitude, juce::int64 seed)
    {
        auto signal = sineBurst (2, numSamples, sampleRate, frequencyHz, 0.0, 0.4f, phaseShift);
        const auto noise = noiseBurst (2, numSamples, sampleRate, 0.0, noiseAmplitude, seed);

        for (int channel = 0; channel < 2; ++channel)
            signal.addFrom (channel, 0, noise, channel, 0, numSamples);

        return signal;
    }

    /** A sine burst under a Hann window: starts and ends at 0, so filters see no edges. */
    inline juce::AudioBuffer<float> hannSineBurst (int numChannels, int numSamples, double sampleRate,
                                                   double frequencyHz, float amplitude = 0.5f)
    {
        auto buffer = sineBurst (numChannels, numSamples, sampleRate, frequencyHz, 0.0, amplitude);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const double angle = 2.0 * juce::MathConstants<double>::pi * i / (numSamples - 1);
                const double window = 0.5 - 0.5 * std::cos (angle);
                buffer.setSample (channel, i, (float) (buffer.getSample (channel, i) * window));
            }

        return buffer;
    }

    /** Sum of squares of a channel's samples over [start, start + numSamples). */
    inline double energy (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
    {
        double sum = 0.0;

        for (int i = start; i < start + numSamples; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

        return sum;
    }

    /** True when both buffers have the same shape and every sample is bit for bit the same. */
    inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                             sizeof (float) * (size_t) a.getNumSamples())
                != 0)
                return false;

        return true;
    }

    /** True when no sample of any channel is infinite or NaN. */
    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    using samplecheck::maxDifference;
    using samplecheck::peak;
}
