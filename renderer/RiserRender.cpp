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
    return std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate));
}

juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word,
                                      double sampleRate,
                                      const RiserSettings& requested)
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

    // The word's first two channels cleaned and turned round, read through the channel pointers:
    // JUCE's own copies treat a buffer flagged as cleared as silent.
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

    auto wet = delayMode ? renderDelay (reversed, sampleRate, stepSamples, settings)
                         : renderReverb (reversed, sampleRate, buildSamples, settings);

    // The wet signal runs backwards in time. With the word the riser is all of it, turned round;
    // without, it ends at the onset: the last buildSamples of the wet signal, turned round.
    juce::AudioBuffer<float> output;

    if (settings.includeWord)
    {
        reverseChannels (wet);
        output = std::move (wet);
        auto* const* channels = output.getArrayOfWritePointers();

        forEachPiece (output.getNumSamples(), streamingPieceSamples,
                      [&] (int begin, int end)
                      {
                          for (int channel = 0; channel < 2; ++channel)
                          {
                              const int wordBegin = std::max (begin, buildSamples);
                              const auto* forward = word.getReadPointer (channel) - buildSamples;

                              if (wordBegin < end)
                                  juce::FloatVectorOperations::add (channels[channel] + wordBegin, forward + wordBegin,
                                                                    end - wordBegin);

                              sanitizeSamples (channels[channel] + begin, end - begin);
                          }
                      });
    }
    else
    {
        output.setSize (2, buildSamples);
        auto* const* channels = output.getArrayOfWritePointers();

        forEachPiece (buildSamples, streamingPieceSamples,
                      [&] (int begin, int end)
                      {
                          for (int channel = 0; channel < 2; ++channel)
                          {
                              const auto* wetEnd = wet.getReadPointer (channel) + wet.getNumSamples();
                              std::reverse_copy (wetEnd - end, wetEnd - begin, channels[channel] + begin);
                          }
                      });
    }

    switch (settings.character)
    {
        case 1: applyPhone (output, sampleRate); break;
        case 2: applyChorus (output, sampleRate); break;
        case 3: applyTremolo (output, buildSamples, delayMode ? std::max (1, stepSamples / 2) : stepSamples); break;
        case 4: if (! delayMode) applyPingPong (output, sampleRate, buildSamples, stepSamples); break;
        default: break;
    }

    applyHighPassAndTone (output, sampleRate, 80.0, settings.tone);
    const auto fadeIn = (int) (sampleRate * 0.01);
    const auto fadeOut = (int) (sampleRate * (settings.includeWord ? 0.01 : 0.0015));
    const float peak = applyDriveWidthFadesAndSanitize (output, settings.drive, settings.width, fadeIn, fadeOut);
    scalePeakToDb (output, peak, settings.levelDb);
    return output;
}
