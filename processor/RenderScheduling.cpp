#include "CaldervaneProcessor.h"
#include "SampleCounts.h"

#include "BufferOperations.h"
#include "RiserRender.h"
#include "WordAnalysis.h"

void CaldervaneProcessor::timerCallback()
{
    if (captureState.load (std::memory_order_acquire) == CaptureState::captured)
        takeCapturedWord();

    // Dotted and triplet exclude each other: the one switched on last stays.
    if (rawSwitch (ParamIDs::dot) && rawSwitch (ParamIDs::trip))
        apvts.getParameter (lastDotTripToggle.load() == 1 ? ParamIDs::trip : ParamIDs::dot)->setValueNotifyingHost (0.0f);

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

void CaldervaneProcessor::takeCapturedWord()
{
    double rate = 0.0;

    {
        const juce::ScopedLock lock (captureLock);
        const auto numSamples = recordedLength;

        if (numSamples <= 0)
        {
            captureState.exchange (CaptureState::idle);
            return;
        }

        source.setSize (2, numSamples);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::copy (source.getWritePointer (channel), captureBuffer.getReadPointer (channel),
                                               numSamples);

        rate = captureSampleRate;

        // A word that outlived a change of the host rate leaves a buffer sized for the old one.
        if (captureBuffer.getNumSamples() != captureCapacityFor (hostSampleRate))
        {
            captureBuffer.setSize (2, captureCapacityFor (hostSampleRate));
            captureBuffer.clear();
        }

        recordedLength = 0;

        // Only after the copy: from here on the audio thread may arm and overwrite the buffer.
        captureState.exchange (CaptureState::idle);
    }

    sanitize (source);
    sourceSampleRate = rate;
    sourceName = "capture " + juce::Time::getCurrentTime().formatted ("%H.%M.%S");
    apvts.state.removeProperty ("sourcePath", nullptr);

    analyseWord (true);
}

void CaldervaneProcessor::analyseWord (bool resetWordStart)
{
    sourceOverview = overview (source, 700);
    onsets = detectOnsets (source, sourceSampleRate);

    if (resetWordStart)
    {
        wordStart = onsets.empty() ? 0 : onsets.front().position;
        apvts.state.setProperty ("wordStart", wordStart, nullptr);
        updateWordLength();
    }

    previewCommand.exchange (2);
    needsRender.exchange (true);
    sendChangeMessage();
}

void CaldervaneProcessor::updateWordLength()
{
    if (source.getNumSamples() == 0)
        return;

    const auto samples = findWordLength (source, sourceSampleRate, wordStart,
                                         toSampleCount (sourceSampleRate * 0.06),
                                         toSampleCount (sourceSampleRate * 1.2));
    const auto ms = juce::roundToInt ((double) samples * 1000.0 / sourceSampleRate);

    if (auto* parameter = apvts.getParameter (ParamIDs::wordLen))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) ms));
}

int CaldervaneProcessor::getWordLengthSamples() const
{
    return juce::jmax (1, toSampleCount ((double) rawValue (ParamIDs::wordLen) * 0.001 * sourceSampleRate));
}

void CaldervaneProcessor::rebuildRiser()
{
    if (source.getNumSamples() == 0)
    {
        result = {};
        result.renderGeneration = ++renderCounter;
        publishPreview (nullptr);
        return;
    }

    const auto settings = getRenderSettings();
    auto riser = renderRiser (extractWord (source, wordStart, getWordLengthSamples()), sourceSampleRate, settings);

    RenderResult next;
    next.stepSamples = riserStepSamples (settings, sourceSampleRate);
    next.buildSamples = next.stepSamples * settings.count;
    next.length = riser.getNumSamples();

    next.description << (settings.mode == 0 ? "REVERB" : "DELAY") << " " << settings.count << "x"
                     << gridName (settings.grid) << (settings.dotted ? "d" : settings.triplet ? "t" : "") << " "
                     << characterName (settings.character) << " " << juce::roundToInt (settings.bpm) << "bpm";

    next.overview = overview (riser, 500);
    next.buffer = std::make_shared<juce::AudioBuffer<float>> (std::move (riser));
    next.renderGeneration = ++renderCounter;

    result = std::move (next);
    publishPreview (result.buffer);
}
