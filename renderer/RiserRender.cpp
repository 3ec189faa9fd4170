#include "RiserRender.h"

#include "BufferOperations.h"
#include "DelayRender.h"
#include "FinishingSteps.h"
#include "ReverbNetwork.h"

#include <algorithm>
#include <limits>

int riserStepSamples (const RiserSettings& settings, double sampleRate)
{
    return std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate));
}

juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word, double sampleRate, const RiserSettings& requested)
{
    const int wordLength = word.getNumSamples();

    if (wordLength <= 0 || word.getNumChannels() < 2 || ! isUsableSampleRate (sampleRate))
        return juce::AudioBuffer<float> (2, 0);

    const auto settings = clampedSettings (requested);
    const bool delayMode = settings.mode != 0;
    const int stepSamples = riserStepSamples (settings, sampleRate);

    if ((juce::int64) stepSamples * settings.count + wordLength > std::numeric_limits<int>::max())
        return juce::AudioBuffer<float> (2, 0);

    const int buildSamples = stepSamples * settings.count;

    juce::AudioBuffer<float> reversed (word);
    sanitize (reversed);
    reverseChannels (reversed);

    auto wet = delayMode ? renderDelay (reversed, sampleRate, stepSamples, settings)
                         : renderReverb (reversed, sampleRate, buildSamples, settings);

    // The wet signal runs backwards in time: its last length samples, reversed, are the first
    // length samples of the reversed wet signal.
    const int length = settings.includeWord ? buildSamples + wordLength : buildSamples;
    juce::AudioBuffer<float> output (2, length);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* wetEnd = wet.getReadPointer (channel) + wet.getNumSamples();
        std::reverse_copy (wetEnd - length, wetEnd, output.getWritePointer (channel));
    }

    if (settings.includeWord)
    {
        for (int channel = 0; channel < 2; ++channel)
            output.addFrom (channel, buildSamples, word, channel, 0, wordLength);

        sanitize (output);
    }

    switch (settings.character)
    {
        case 1: applyPhone (output, sampleRate); break;
        case 2: applyChorus (output, sampleRate); break;
        case 3: applyTremolo (output, buildSamples, delayMode ? std::max (1, stepSamples / 2) : stepSamples); break;
        case 4: if (! delayMode) applyPingPong (output, sampleRate, buildSamples, stepSamples); break;
        default: break;
    }

    applyHighPass (output, sampleRate, 80.0);
    applyTone (output, sampleRate, settings.tone);
    applyDrive (output, settings.drive);
    applyWidth (output, settings.width);
    applyFades (output, (int) (sampleRate * 0.01), (int) (sampleRate * (settings.includeWord ? 0.01 : 0.0015)));
    sanitize (output);
    normaliseToDb (output, settings.levelDb);
    return output;
}
