#include "FinishingSteps.h"

#include "BufferOperations.h"
#include "FinishingChainSteps.h"
#include "LoopPieces.h"

#include <algorithm>

// Every step runs as a chain over stretches of the buffer (FinishingChainSteps.h), so that steps
// without state between samples share a stretch's work among the render threads while a recursive
// step runs on the stretches that are ready for it.

namespace
{
    // Samples per stretch: enough that handing a stretch on costs little next to its work, few
    // enough that the later steps of a chain soon have work.
    constexpr int defaultStretchSamples = 16384;

    /** At least reachSamples, and many times that by default; a test's pieces where it chose them. */
    int stretchSamplesFor (int reachSamples)
    {
        const int chosen = currentLoopSplitting().pieceSamples;
        return chosen > 0 ? std::max (chosen, reachSamples) : std::max (defaultStretchSamples, 8 * reachSamples);
    }

    /** A chain of steps without state runs in pieces of the buffer, as any other such loop. */
    void runSteps (const juce::AudioBuffer<float>& buffer, const std::vector<ChainStep>& steps)
    {
        const bool sequential = std::any_of (steps.begin(), steps.end(), [] (auto& step) { return step.sequential; });
        const bool light = std::all_of (steps.begin(), steps.end(), [] (auto& step) { return step.light; });

        if (sequential)
        {
            runChainInStretches (buffer.getNumSamples(), stretchSamplesFor (0), steps);
            return;
        }

        forEachPiece (buffer.getNumSamples(), light ? streamingPieceSamples : mathsPieceSamples,
                      [&] (int begin, int end)
                      {
                          for (const auto& step : steps)
                              step.run (begin, end);
                      });
    }

    /** first and then second on each stretch, as one step. */
    ChainStep followedBy (ChainStep first, ChainStep second)
    {
        return { [first, second] (int begin, int end)
                 {
                     first.run (begin, end);
                     second.run (begin, end);
                 },
                 first.sequential || second.sequential, first.light && second.light };
    }
}

void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();
    runSteps (buffer,
              { phoneBandStep (channels, numChannels, sampleRate), phoneSaturationStep (channels, numChannels) });
}

void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int stretchSamples = stretchSamplesFor (ChorusStretches::reachSamples (sampleRate, buffer.getNumSamples()));
    const ChorusStretches chorus (buffer, sampleRate, stretchSamples);
    runChainInStretches (buffer.getNumSamples(), stretchSamples, { chorus.step (channels) });
}

void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples)
{
    runSteps (buffer,
              { tremoloStep (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buildSamples, periodSamples) });
}

void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples)
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    runSteps (buffer, { pingPongStep (channels[0], channels[1], sampleRate, buildSamples, stepSamples) });
}

void applyHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency)
{
    runSteps (buffer, { highPassAndToneStep (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), sampleRate,
                                             frequency, 0.0f) });
}

void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone)
{
    if (toneRuns (tone))
        runSteps (buffer, { toneStep (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), sampleRate, tone) });
}

void applyDrive (juce::AudioBuffer<float>& buffer, float drive)
{
    if (! driveRuns (drive))
        return;

    // The peak to 0 dBFS first, as normaliseToDb (buffer, 0) would bring it.
    const auto normalising = normalisingGain (peakMagnitude (buffer), 0.0f);
    runSteps (buffer, { driveStep (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), normalising, drive) });
}

void applyWidth (juce::AudioBuffer<float>& buffer, float width)
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    runSteps (buffer, { widthStep (channels[0], channels[1], width) });
}

void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples)
{
    const int numSamples = buffer.getNumSamples();
    fadesStep (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples, fadeInSamples, fadeOutSamples)
        .run (0, numSamples);
}

float applyFinishingSteps (juce::AudioBuffer<float>& buffer, const FinishingSettings& settings)
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const double rate = settings.sampleRate;
    std::vector<ChainStep> steps;
    std::optional<ChorusStretches> chorus;
    int stretchSamples = stretchSamplesFor (0);

    switch (settings.character)
    {
        case RiserCharacter::phone:
            steps.push_back (phoneBandStep (channels, numChannels, rate));
            steps.push_back (phoneSaturationStep (channels, numChannels));
            break;

        case RiserCharacter::chorus:
            stretchSamples = stretchSamplesFor (ChorusStretches::reachSamples (rate, numSamples));
            chorus.emplace (buffer, rate, stretchSamples);
            steps.push_back (chorus->step (channels));
            break;

        case RiserCharacter::tremolo:
            steps.push_back (tremoloStep (channels, numChannels, settings.buildSamples, settings.tremoloPeriodSamples));
            break;

        case RiserCharacter::pingPong:
            if (numChannels >= 2)
                steps.push_back (
                    pingPongStep (channels[0], channels[1], rate, settings.buildSamples, settings.stepSamples));
            break;

        default: break;
    }

    steps.push_back (highPassAndToneStep (channels, numChannels, rate, settings.highPassHz, settings.tone));

    TailSettings tail { driveRuns (settings.drive), std::nullopt,           settings.drive, settings.width,
                        settings.fadeInSamples,     settings.fadeOutSamples };
    SharedPeak peak;

    // The drive needs the peak of the whole filtered buffer before its first sample; without it,
    // the last steps follow the filters stretch by stretch.
    if (tail.drives)
    {
        SharedPeak filteredPeak;
        steps.back() = followedBy (steps.back(), peakStep (buffer, filteredPeak));
        runChainInStretches (numSamples, stretchSamples, steps);
        tail.normalising = normalisingGain (filteredPeak.get(), 0.0f);
        runSteps (buffer, { tailStep (buffer, tail, peak) });
    }
    else
    {
        steps.push_back (tailStep (buffer, tail, peak));
        runChainInStretches (numSamples, stretchSamples, steps);
    }

    return peak.get();
}
