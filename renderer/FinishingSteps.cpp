#include "FinishingSteps.h"

#include "BufferOperations.h"
#include "Filters.h"

#include <cmath>

namespace
{
    constexpr float floatPi = 3.1415927f;
    constexpr float floatTwoPi = 6.2831855f;

    // Runs every channel, from a cleared state, through filter.process().
    template <typename Filter>
    void filterEveryChannel (juce::AudioBuffer<float>& buffer, Filter filter)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto channelFilter = filter;
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = channelFilter.process (samples[i]);
        }
    }

    struct PhoneLine
    {
        Biquad highPass, lowPass;

        float process (float x)
        {
            return std::tanh (lowPass.process (highPass.process (x)) * 3.2f) * 0.8f;
        }
    };

    struct ToneTilt
    {
        OnePole lowPass;
        float up, down;

        float process (float x)
        {
            const float lp = lowPass.process (x);
            return (x - lp) * up + lp * down;
        }
    };

    float raisedCosine (int i, int fadeLength)
    {
        return 0.5f - std::cos (((float) i * floatPi) / (float) fadeLength) * 0.5f;
    }
}

void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    PhoneLine phone;
    phone.highPass.setup (sampleRate, 320.0, 0.8, true);
    phone.lowPass.setup (sampleRate, 3200.0, 1.1, false);
    filterEveryChannel (buffer, phone);
}

void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto base = (float) (sampleRate * 0.008);
    const auto depth = (float) (sampleRate * 0.0025);
    const auto sr = (float) sampleRate;
    const float rates[2] = { 0.9f, 1.3f };
    const int n = buffer.getNumSamples();

    std::vector<float> dry ((size_t) n);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        std::copy (samples, samples + n, dry.begin());
        const float phase = channel == 0 ? 0.0f : 1.5707964f;

        for (int j = 0; j < n; ++j)
        {
            float sum = 0.0f;

            for (int k = 0; k < 2; ++k)
            {
                const float arg = ((rates[k] * floatTwoPi) * (float) j) / sr + phase + (float) k * 2.1f;
                const float r = (float) j - (std::sin (arg) * depth + base);

                if (r < 0.0f)
                    continue;

                const int i0 = (int) r;
                const float x0 = dry[(size_t) i0];
                const float x1 = i0 + 1 < n ? dry[(size_t) i0 + 1] : x0;
                sum = sum + ((r - (float) i0) * (x1 - x0) + x0);
            }

            samples[j] = dry[(size_t) j] * 0.6f + sum * 0.5f;
        }
    }
}

void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples)
{
    const auto period = (float) std::max (1, periodSamples);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float gain = 1.0f - (1.0f - std::cos (((float) (buildSamples - i) / period) * floatTwoPi)) * 0.45f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples)
{
    if (buffer.getNumChannels() < 2)
        return;

    const float c = std::exp (-1.0f / (float) (sampleRate * 0.006));
    const auto step = (float) std::max (1, stepSamples);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    float s = 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto k = (int) std::floor ((float) (buildSamples - i) / step);
        const float target = (k % 2 != 0) ? -1.0f : 1.0f;
        s = (s - target) * c + target;

        const float m = (left[i] + right[i]) * 0.5f;
        left[i] = (s * 0.38f + 0.62f) * m;
        right[i] = (0.62f - s * 0.38f) * m;
    }
}

void applyHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency)
{
    Biquad highPass;
    highPass.setup (sampleRate, frequency, 0.71, true);
    filterEveryChannel (buffer, highPass);
}

void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone)
{
    if (std::abs (tone) < 0.01f)
        return;

    const float h = tone * 0.75f;
    ToneTilt tilt { {}, h + 1.0f, 1.0f - h };
    tilt.lowPass.setup (sampleRate, 900.0f);
    filterEveryChannel (buffer, tilt);
}

void applyDrive (juce::AudioBuffer<float>& buffer, float drive)
{
    if (drive < 0.005f)
        return;

    normaliseToDb (buffer, 0.0f);
    const float g = drive * 8.0f + 1.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::tanh (g * samples[i]);
    }
}

void applyWidth (juce::AudioBuffer<float>& buffer, float width)
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = ((left[i] - right[i]) * 0.5f) * width;
        left[i] = side + mid;
        right[i] = mid - side;
    }
}

void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples)
{
    const int length = buffer.getNumSamples();
    const int half = length / 2;
    const int fadeIn = std::min (fadeInSamples, half);
    const int fadeOut = std::min (fadeOutSamples, half);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < fadeIn; ++i)
            samples[i] *= raisedCosine (i, fadeIn);

        for (int i = 0; i < fadeOut; ++i)
            samples[length - 1 - i] *= raisedCosine (i, fadeOut);
    }
}
