#include "RiserRender.h"

#include "BufferOperations.h"
#include "DelayRender.h"
#include "FinishingSteps.h"
#include "LoopPieces.h"
#include "ReverbNetwork.h"

#include <algorithm>
#include <limits>

int riserStepSamples (const RiserSettings& settings, double sampleRate)
{
    // At least one sample. A 1/16 step at 140 bpm lasts 0.10714 s, which at 48000 Hz is 5142.86
    // samples, rounded to 5143.
    return std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate));
}

juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word, double sampleRate,
                                      const RiserSettings& requested)
{
    const int wordLength = word.getNumSamples();

    if (wordLength <= 0 || word.getNumChannels() < 2 || ! isUsableSampleRate (sampleRate))
        return juce::AudioBuffer<float> (2, 0);

    const auto settings = clampedSettings (requested);
    const bool delayMode = settings.mode != RiserMode::reverb;
    const int stepSamples = riserStepSamples (settings, sampleRate);

    if ((juce::int64) stepSamples * settings.count + wordLength > std::numeric_limits<int>::max())
        return juce::AudioBuffer<float> (2, 0);

    const int buildSamples = stepSamples * settings.count;

    // The word's first two channels cleaned and turned round, read through the channel pointers:
    // JUCE's own copies treat a buffer flagged as cleared as silent. The copy goes once the wet
    // signal is made from it.
    auto wet = [&]
    {
        juce::AudioBuffer<float> reversed (2, wordLength);
        auto* const* reversedChannels = reversed.getArrayOfWritePointers();

        forEachPiece (wordLength, streamingPieceSamples,
                      [&] (int begin, int end)
                      {
                          for (int channel = 0; channel < 2; ++channel)
                          {
                              const auto* forward = word.getReadPointer (channel);
                              std::reverse_copy (forward + wordLength - end, forward + wordLength - begin,
                                                 reversedChannels[channel] + begin);
                              sanitizeSamples (reversedChannels[channel] + begin, end - begin);
                          }
                      });

        return delayMode ? renderDelayInPlace (reversed, sampleRate, stepSamples, settings)
                         : renderReverb (reversed, sampleRate, buildSamples, settings);
    }();

    // The wet signal runs backwards in time; turned round, it swells into the onset at buildSamples.
    // With the word the riser is all of it; without, it ends at the onset.
    reverseChannels (wet);
    auto output = std::move (wet);

    if (settings.includeWord)
    {
        auto* const* channels = output.getArrayOfWritePointers();

        forEachPiece (output.getNumSamples(), streamingPieceSamples,
                      [&] (int begin, int end)
                      {
                          for (int channel = 0; channel < 2; ++channel)
                          {
                              // The forward word from the onset on.
                              const int onward = std::max (begin, buildSamples);

                              const auto* forward = word.getReadPointer (channel);

                              if (onward < end)
                                  juce::FloatVectorOperations::add (channels[channel] + onward,
                                                                    forward + (onward - buildSamples), end - onward);

                              sanitizeSamples (channels[channel] + begin, end - begin);
                          }
                      });
    }
    else
    {
        output.setSize (2, buildSamples, true, false, true);
    }

    // PING-PONG in DELAY mode is the delay's own panning; TREMOLO pulses twice a step there.
    const bool delayPansItself = delayMode && settings.character == RiserCharacter::pingPong;
    const FinishingSettings finishing { sampleRate,
                                        delayPansItself ? RiserCharacter::classic : settings.character,
                                        buildSamples,
                                        delayMode ? std::max (1, stepSamples / 2) : stepSamples,
                                        stepSamples,
                                        80.0,
                                        settings.tone,
                                        settings.drive,
                                        settings.width,
                                        (int) (sampleRate * 0.01),
                                        (int) (sampleRate * (settings.includeWord ? 0.01 : 0.0015)) };
    const float peak = applyFinishingSteps (output, finishing);
    scalePeakToDb (output, peak, settings.levelDb);
    return output;
}
