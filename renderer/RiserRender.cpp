/*
 * Builds a riser by feeding the word backwards through a reverb or delay and turning the result
 * round, so a decaying tail becomes a swell that ends at the word's onset. The requested settings
 * are clamped once, and only the clamped copy is read after that. The turned signal then passes
 * through one character effect, the filters, drive, width and fades, and is brought to level last.
 */
#include "RiserRender.h"

#include "BufferOperations.h"
#include "DelayRender.h"
#include "FinishingSteps.h"
#include "ReverbNetwork.h"

#include <algorithm>
#include <limits>

int riserStepSamples (const RiserSettings& settings, double sampleRate)
{
    // At least one sample. A 1/16 step at 140 bpm lasts 0.10714 s, which at 48000 Hz is 5142.86
    // samples, rounded to 5143.
    return std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate));
}

juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word,
                                      double sampleRate,
                                      const RiserSettings& requested)
{
    const int wordLength = word.getNumSamples();

    // Channels 0 and 1 are both read below, so a mono word cannot go on.
    if (wordLength <= 0 || word.getNumChannels() < 2 || ! isUsableSampleRate (sampleRate))
        return juce::AudioBuffer<float> (2, 0);

    const auto settings = clampedSettings (requested);
    const bool delayMode = settings.mode != 0;
    const int stepSamples = riserStepSamples (settings, sampleRate);

    // Summed in 64 bits, because the build-up plus the word must fit the int sample counts used
    // from here on.
    if ((juce::int64) stepSamples * settings.count + wordLength > std::numeric_limits<int>::max())
        return juce::AudioBuffer<float> (2, 0);

    const int buildSamples = stepSamples * settings.count;

    // Copied through the channel pointers: JUCE's own copies treat a buffer flagged as cleared as silent.
    juce::AudioBuffer<float> reversed (2, wordLength);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::copy (reversed.getWritePointer (channel),
                                           word.getReadPointer (channel),
                                           wordLength);

    sanitize (reversed);
    reverseChannels (reversed);

    auto wet = delayMode ? renderDelay (reversed, sampleRate, stepSamples, settings)
                         : renderReverb (reversed, sampleRate, buildSamples, settings);

    // The wet signal runs backwards in time. With the word the riser is all of it, turned round;
    // without, it ends at the onset: the last buildSamples of the wet signal, turned round.
    juce::AudioBuffer<float> output;

    if (settings.includeWord)
    {
        // Word sample w sits at wordLength - 1 - w in the reversed copy, so after this turn its
        // onset lands at buildSamples, where the forward word is added.
        reverseChannels (wet);
        output = std::move (wet);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::add (output.getWritePointer (channel) + buildSamples,
                                              word.getReadPointer (channel),
                                              wordLength);

        // The word was added as it came in, not from the sanitized copy, so the sum needs its own
        // pass before the filters.
        sanitize (output);
    }
    else
    {
        output.setSize (2, buildSamples);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* wetEnd = wet.getReadPointer (channel) + wet.getNumSamples();
            std::reverse_copy (wetEnd - buildSamples, wetEnd, output.getWritePointer (channel));
        }
    }

    switch (settings.character)
    {
        case 1: applyPhone (output, sampleRate); break;
        case 2: applyChorus (output, sampleRate); break;
        // Delay mode passes half a step, but never less than one sample.
        case 3: applyTremolo (output, buildSamples, delayMode ? std::max (1, stepSamples / 2) : stepSamples); break;
        case 4: if (! delayMode) applyPingPong (output, sampleRate, buildSamples, stepSamples); break;
        default: break;
    }

    applyHighPass (output, sampleRate, 80.0);
    applyTone (output, sampleRate, settings.tone);
    applyDrive (output, settings.drive);
    applyWidth (output, settings.width);
    // Without the word the riser stops right at the onset, so its end fade is much shorter: 1.5 ms
    // instead of 10 ms.
    applyFades (output, (int) (sampleRate * 0.01), (int) (sampleRate * (settings.includeWord ? 0.01 : 0.0015)));
    sanitize (output);
    // Runs last, since every step above can change the peak.
    normaliseToDb (output, settings.levelDb);
    return output;
}
