#include "BufferOperations.h"
#include "DelayRender.h"
#include "FinishingSteps.h"
#include "RenderForms.h"
#include "RiserRender.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace renderforms;
using namespace testsignals;

namespace
{
    // Lengths around the pieces: shorter than any piece or a thread's share, odd, and long enough
    // for every loop to be cut.
    constexpr int lengths[] = { 1, 2, 7, 1000, 4099, 70001 };
    constexpr int channelCounts[] = { 1, 2, 3 };

    /** Noise that differs on every channel, with an infinity and a NaN in longer buffers. */
    juce::AudioBuffer<float> signal (int numChannels, int numSamples, bool withNonFinite)
    {
        auto buffer = noiseBurst (numChannels, numSamples, 48000.0, 0.0, 0.7f, numSamples + numChannels);

        if (withNonFinite && numSamples > 100)
        {
            buffer.setSample (0, numSamples / 3, std::numeric_limits<float>::infinity());
            buffer.setSample (numChannels - 1, numSamples - 50, std::numeric_limits<float>::quiet_NaN());
        }

        return buffer;
    }

    /** A step in place on a buffer, returning what it returns (0 for none). */
    struct BufferStep
    {
        const char* name;
        bool withNonFinite;
        std::function<float (juce::AudioBuffer<float>&)> run;
    };

    template <typename ChannelCounts = decltype (channelCounts)>
    void expectEveryFormMatchesInEveryShape (const BufferStep& step,
                                             const ChannelCounts& numsOfChannels = channelCounts)
    {
        for (const int numChannels : numsOfChannels)
            for (const int numSamples : lengths)
                expectEveryFormMatches (std::string (step.name) + ", " + std::to_string (numChannels) + " x "
                                            + std::to_string (numSamples),
                                        [&]
                                        {
                                            auto buffer = signal (numChannels, numSamples, step.withNonFinite);
                                            const float value = step.run (buffer);
                                            return Result { buffer, value };
                                        });
    }
}

TEST (RenderForms, BufferOperationsGiveThePortableSingleThreadedResults)
{
    const BufferStep operations[] = {
        { "sanitize", true, [] (auto& b) { return (float) sanitize (b); } },
        { "peakMagnitude", false, [] (auto& b) { return peakMagnitude (b); } },
        { "peakMagnitude of non-finite samples", true, [] (auto& b) { return peakMagnitude (b); } },
        { "normaliseToDb", false,
          [] (auto& b)
          {
              normaliseToDb (b, -3.0f);
              return 0.0f;
          } },
        { "reverseChannels", true,
          [] (auto& b)
          {
              reverseChannels (b);
              return 0.0f;
          } },
    };

    for (const auto& operation : operations)
        expectEveryFormMatchesInEveryShape (operation);
}

TEST (RenderForms, FinishingStepsGiveThePortableSingleThreadedSamples)
{
    constexpr double rate = 48000.0;

    const BufferStep steps[] = {
        { "phone", false,
          [] (auto& b)
          {
              applyPhone (b, rate);
              return 0.0f;
          } },
        { "chorus", false,
          [] (auto& b)
          {
              applyChorus (b, rate);
              return 0.0f;
          } },
        { "chorus at 8 kHz", false,
          [] (auto& b)
          {
              applyChorus (b, 8000.0);
              return 0.0f;
          } },
        { "tremolo", false,
          [] (auto& b)
          {
              applyTremolo (b, b.getNumSamples() / 2, 333);
              return 0.0f;
          } },
        { "ping-pong", false,
          [] (auto& b)
          {
              applyPingPong (b, rate, b.getNumSamples() - 3, 250);
              return 0.0f;
          } },
        { "high-pass", false,
          [] (auto& b)
          {
              applyHighPass (b, rate, 80.0);
              return 0.0f;
          } },
        { "tone", false,
          [] (auto& b)
          {
              applyTone (b, rate, -0.6f);
              return 0.0f;
          } },
        { "drive", false,
          [] (auto& b)
          {
              applyDrive (b, 0.3f);
              return 0.0f;
          } },
        { "drive of non-finite samples", true,
          [] (auto& b)
          {
              applyDrive (b, 0.3f);
              return 0.0f;
          } },
        { "width", false,
          [] (auto& b)
          {
              applyWidth (b, 1.4f);
              return 0.0f;
          } },
        { "fades", false,
          [] (auto& b)
          {
              applyFades (b, 480, 72);
              return 0.0f;
          } },
    };

    for (const auto& step : steps)
        expectEveryFormMatchesInEveryShape (step);
}

TEST (RenderForms, FinishingChainsGiveThePortableSingleThreadedSamples)
{
    // Every character before the filters, with and without tone and drive: the drive's peak
    // divides the chain in two. Risers have two channels.
    for (int character = RiserCharacter::classic; character < RiserCharacter::numChoices; ++character)
        for (const float toneAndDrive : { 0.0f, 0.4f })
        {
            const FinishingSettings settings { 48000.0,      character,    3000, 700, 1400, 80.0,
                                               toneAndDrive, toneAndDrive, 1.3f, 480, 72 };
            const BufferStep step { "finishing chain", character == RiserCharacter::classic,
                                    [&] (auto& b) { return applyFinishingSteps (b, settings); } };
            SCOPED_TRACE ("character " + std::to_string (character) + ", tone and drive "
                          + std::to_string (toneAndDrive));
            expectEveryFormMatchesInEveryShape (step, std::initializer_list<int> { 2 });
        }
}

TEST (RenderForms, DelayRendersGiveThePortableSingleThreadedSamples)
{
    // Words shorter and longer than a step, steps shorter and longer than a stretch or block, and
    // every count from one repeat to more repeats than threads.
    for (const int wordLength : { 1, 7, 300, 5003 })
        for (const int stepSamples : { 1, 3, 256, 1000 })
            for (const int count : { 1, 2, 5, 16 })
                for (const int character : { RiserCharacter::classic, RiserCharacter::pingPong })
                {
                    RiserSettings settings;
                    settings.mode = RiserMode::delay;
                    settings.count = count;
                    settings.character = character;
                    settings.swell = 0.3f;
                    const auto word = signal (2, wordLength, false);

                    const auto what = "word " + std::to_string (wordLength) + ", step " + std::to_string (stepSamples)
                                      + ", count " + std::to_string (count) + ", character "
                                      + std::to_string (character);
                    const auto render = [&] { return Result { renderDelay (word, 48000.0, stepSamples, settings) }; };
                    expectEveryFormMatches (what, render);
                }
}

TEST (RenderForms, RisersGiveThePortableSingleThreadedSamples)
{
    for (const double rate : { 8000.0, 44100.0 })
    {
        const auto word = sineWithNoise ((int) (rate * 0.05), rate, 330.0, 0.9, 0.2f, 77);

        for (const int mode : { RiserMode::reverb, RiserMode::delay })
            for (int character = RiserCharacter::classic; character < RiserCharacter::numChoices; ++character)
                for (const bool includeWord : { false, true })
                    for (const int count : { 1, 7 })
                    {
                        RiserSettings settings;
                        settings.mode = mode;
                        settings.character = character;
                        settings.includeWord = includeWord;
                        settings.count = count;
                        settings.tone = 0.5f;
                        settings.drive = 0.3f;

                        const auto what = "rate " + std::to_string (rate) + ", mode " + std::to_string (mode)
                                          + ", character " + std::to_string (character) + ", word "
                                          + std::to_string (includeWord) + ", count " + std::to_string (count);
                        expectEveryFormMatches (what, [&] { return Result { renderRiser (word, rate, settings) }; });
                    }
    }
}
