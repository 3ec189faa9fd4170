#include "CaldervaneProcessor.h"

#include "RiserRender.h"
#include "WordAnalysis.h"

void CaldervaneProcessor::timerCallback()
{
    if (captureState.load (std::memory_order_acquire) == CaptureState::captured)
        takeCapturedWord();

    // Dotted and triplet exclude each other: the one switched on last stays.
    if (rawSwitch (ParamIDs::dot) && rawSwitch (ParamIDs::trip))
    {
        const auto& switchedOnEarlier = lastDotTripToggle.load() == DotTripToggle::dot ? ParamIDs::trip : ParamIDs::dot;
        apvts.getParameter (switchedOnEarlier)->setValueNotifyingHost (0.0f);
    }

    const auto tempo = getCurrentTempo();

    if (std::abs (tempo - lastTempo) > 0.01)
    {
        lastTempo = tempo;
        needsRender.exchange (true);
    }

    if (needsRender.exchange (false))
    {
        rebuildRiser();
        sendChangeMessage();
    }

    pruneRetiredPreviews();
}

void CaldervaneProcessor::rebuildRiser()
{
    if (source.getNumSamples() == 0)
    {
        result = {};
        result.renderGeneration = ++renderCounter;
        result.sampleRate = sourceSampleRate;
        result.sourceName = sourceName;
        publishPreview (nullptr);
        return;
    }

    const auto settings = getRenderSettings();
    auto riser = renderRiser (extractWord (source, wordStart, getWordLengthSamples()), sourceSampleRate, settings);

    RenderResult next;
    next.stepSamples = riserStepSamples (settings, sourceSampleRate);
    next.buildSamples = next.stepSamples * settings.count;
    next.length = riser.getNumSamples();

    // Any mode but REVERB renders as DELAY.
    const auto renderedMode = settings.mode == RiserMode::reverb ? RiserMode::reverb : RiserMode::delay;

    next.description << modeName (renderedMode) << " " << settings.count << "x" << gridName (settings.grid)
                     << (settings.dotted    ? "d"
                         : settings.triplet ? "t"
                                            : "")
                     << " " << characterName (settings.character) << " " << juce::roundToInt (settings.bpm) << "bpm";

    next.overview = overview (riser, 500);
    next.buffer = std::make_shared<juce::AudioBuffer<float>> (std::move (riser));
    next.renderGeneration = ++renderCounter;
    next.sampleRate = sourceSampleRate;
    next.sourceName = sourceName;

    result = std::move (next);
    publishPreview (result.buffer);
}
