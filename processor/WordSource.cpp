#include "CaldervaneProcessor.h"
#include "RegularFile.h"
#include "SampleCounts.h"
#include "WordRates.h"
#include "WordReading.h"

#include "BufferOperations.h"
#include "WordAnalysis.h"

#include <cstdlib>

namespace
{
    // The fewest samples of a word file: its header must claim them and its read must find them.
    constexpr int minWordSamples = 256;
}  // namespace

bool CaldervaneProcessor::loadSourceFile (const juce::File& file, bool resetWordStart)
{
    if (! readSourceFile (file))
        return false;

    analyseWord (resetWordStart);
    // Without a reset the start is passed as nullopt, which leaves the saved "wordStart" property
    // as it was.
    encodeSourceForState (file.getFullPathName(), resetWordStart ? std::optional<int> (wordStart) : std::nullopt);
    return true;
}

bool CaldervaneProcessor::readSourceFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples < minWordSamples || reader->numChannels == 0
        || ! isUsableWordRate (reader->sampleRate))
        return false;

    // The header's length is a claim; what the read found is the word.
    auto word = readWord (*reader);

    if (word.getNumSamples() < minWordSamples)
        return false;

    source = std::move (word);
    sanitize (source);
    sourceSampleRate = reader->sampleRate;
    sourceName = file.getFileNameWithoutExtension();
    return true;
}

// The lock covers the copy and the buffer's reset; analysis and encoding wait until it is
// released, so they never hold up another user of captureLock.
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

        // Read under the same lock as the samples: it is the rate they were recorded at, which
        // hostSampleRate may no longer be.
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

    analyseWord (true);
    encodeSourceForState (juce::String(), wordStart);  // a captured word has no file
}

void CaldervaneProcessor::analyseWord (bool resetWordStart)
{
    sourceOverview = overview (source, 700);
    onsets = detectOnsets (source, sourceSampleRate);

    if (resetWordStart)
    {
        wordStart = onsets.empty() ? 0 : onsets.front().position;
        updateWordLength();
    }

    previewCommand.exchange (PreviewCommand::stop);
    needsRender.exchange (true);
    sendChangeMessage();
}

void CaldervaneProcessor::setWordStart (int sample, bool snapToOnset)
{
    const auto numSamples = source.getNumSamples();

    if (numSamples == 0)
        return;

    auto position = juce::jlimit (0, numSamples - 1, sample);

    if (snapToOnset && ! onsets.empty())
    {
        const auto limit = toSampleCount (0.06 * sourceSampleRate);
        // One more than the limit, so that an onset exactly 60 ms away still snaps: at 48000 Hz
        // the limit is 2880, a distance of 2880 is taken and 2881 is not.
        auto bestDistance = (juce::int64) limit + 1;
        std::optional<int> candidate;

        // Strictly nearer only: of equally near onsets the earlier in the list wins.
        for (const auto& onset : onsets)
        {
            const auto distance = std::llabs ((long long) onset.position - position);

            if (distance < bestDistance)
            {
                bestDistance = distance;
                candidate = onset.position;
            }
        }

        if (candidate.has_value())
            position = *candidate;
    }

    moveWordStart (position);
}

// Steps to the next onset for a positive direction, otherwise to the previous one. With onsets at
// 100, 500 and 900 and the start at 500, forward gives 900 and back gives 100; from 600, back
// gives 500.
void CaldervaneProcessor::stepWordStart (int direction)
{
    if (onsets.empty())
        return;

    const auto numOnsets = (int) onsets.size();
    auto current = -1;

    // Ends as the last index at or before the start, or -1 when the start precedes them all, so
    // that a forward step then lands on index 0.
    for (int i = 0; i < numOnsets; ++i)
        if (onsets[(size_t) i].position <= wordStart)
            current = i;

    int target;

    if (direction > 0)
    {
        target = juce::jmin (current + 1, numOnsets - 1);
    }
    else
    {
        if (onsets[(size_t) juce::jmax (current, 0)].position >= wordStart)
            --current;

        target = juce::jmax (current, 0);
    }

    const auto position = onsets[(size_t) juce::jlimit (0, numOnsets - 1, target)].position;

    if (source.getNumSamples() == 0)
        return;

    moveWordStart (juce::jlimit (0, source.getNumSamples() - 1, position));
}

// Takes the position unchecked, so callers clamp it to the word first. wordStart must be set
// before updateWordLength, which measures from it.
void CaldervaneProcessor::moveWordStart (int position)
{
    wordStart = position;
    storeWordStart (position);
    updateWordLength();
    needsRender.exchange (true);
    sendChangeMessage();
}

void CaldervaneProcessor::updateWordLength()
{
    if (source.getNumSamples() == 0)
        return;

    const auto samples = findWordLength (source, sourceSampleRate, wordStart, toSampleCount (sourceSampleRate * 0.06),
                                         toSampleCount (sourceSampleRate * 1.2));
    const auto ms = juce::roundToInt ((double) samples * 1000.0 / sourceSampleRate);

    if (auto* parameter = apvts.getParameter (ParamIDs::wordLen))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) ms));
}

int CaldervaneProcessor::getWordLengthSamples() const
{
    // The way back from milliseconds: 250 at 48000 Hz gives 12000 samples. The floor of 1 means
    // callers never get an empty length.
    return juce::jmax (1, toSampleCount ((double) rawValue (ParamIDs::wordLen) * 0.001 * sourceSampleRate));
}
