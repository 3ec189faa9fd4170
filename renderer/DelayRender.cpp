#include "DelayRender.h"

#include "BufferOperations.h"
#include "Filters.h"

juce::AudioBuffer<float> renderDelay (const juce::AudioBuffer<float>& reversedWord,
                                      double sampleRate,
                                      int stepSamples,
                                      const RiserSettings& settings)
{
    const int wordLength = reversedWord.getNumSamples();
    const int count = settings.count;
    const int length = stepSamples * count + wordLength;

    juce::AudioBuffer<float> output (2, length);
    output.clear();

    juce::AudioBuffer<float> copy (2, wordLength);

    for (int channel = 0; channel < 2; ++channel)
        copy.copyFrom (channel, 0, reversedWord, channel, 0, wordLength);

    // Each pass loses (60 - 54 swell) / count dB, so the last repeat ends that far below the word.
    float u = settings.swell * 54.0f;
    u = 60.0f - u;
    u = -u;
    u = u / (float) count;
    const float repeatGain = dbToGain (u);

    OnePole lowPasses[2];
    Biquad highPasses[2];

    for (int k = 0; k < 2; ++k)
    {
        lowPasses[k].setup (sampleRate, settings.swell * 7000.0f + 3500.0f);
        highPasses[k].setup (sampleRate, 140.0, 0.7, true);
    }

    const bool pingPong = settings.character == 4;
    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);

    for (int j = 1; j <= count; ++j)
    {
        for (int k = 0; k < 2; ++k)
        {
            lowPasses[k].state = 0.0f;
            highPasses[k].reset();
            auto* samples = copy.getWritePointer (k);

            for (int i = 0; i < wordLength; ++i)
                samples[i] = highPasses[k].process (lowPasses[k].process (samples[i])) * repeatGain;
        }

        const auto* copyLeft = copy.getReadPointer (0);
        const auto* copyRight = copy.getReadPointer (1);
        const int offset = j * stepSamples;
        const int end = std::min (wordLength, length - offset);

        if (pingPong)
        {
            const bool odd = (j % 2) != 0;
            const float leftGain = odd ? 1.0f : 0.18f;
            const float rightGain = odd ? 0.18f : 1.0f;

            for (int i = 0; i < end; ++i)
            {
                const float mid = (copyLeft[i] + copyRight[i]) * 0.5f;
                left[offset + i] += mid * leftGain;
                right[offset + i] += mid * rightGain;
            }
        }
        else
        {
            for (int i = 0; i < end; ++i)
            {
                left[offset + i] += copyLeft[i];
                right[offset + i] += copyRight[i];
            }
        }
    }

    return output;
}
