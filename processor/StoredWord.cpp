#include "CaldervaneProcessor.h"
#include "AudioWriting.h"
#include "SampleCounts.h"
#include "SavedStateKeys.h"

#include "BufferOperations.h"

namespace
{
    /** The stream of one stored word, or an empty block when it cannot be made or is too large. */
    juce::MemoryBlock encodeFlac (const juce::AudioBuffer<float>& word, double sampleRate)
    {
        juce::MemoryBlock block;
        juce::FlacAudioFormat flac;

        if (! writeStereo24 (flac, std::make_unique<juce::MemoryOutputStream> (block, false), word, sampleRate)
            || block.getSize() > CaldervaneProcessor::maxStoredFlacBytes)
            block.reset();

        return block;
    }

    void setOrRemove (juce::ValueTree& tree, const juce::Identifier& property, const juce::var& value)
    {
        if (value.isVoid())
            tree.removeProperty (property, nullptr);
        else
            tree.setProperty (property, value, nullptr);
    }
}  // namespace

void CaldervaneProcessor::encodeSourceForState (std::optional<juce::String> sourcePath, std::optional<int> start,
                                                std::optional<int> stateSerial)
{
    const auto numSamples = source.getNumSamples();
    juce::MemoryBlock block;
    auto gain = 1.0f;

    if (numSamples >= 1 && numSamples <= toSampleCount (sourceSampleRate * 10.0))
    {
        gain = juce::jmax (peakMagnitude (source), 1.0f);

        if (gain == 1.0f)
        {
            block = encodeFlac (source, sourceSampleRate);
        }
        else
        {
            // Scaled into [-1, 1]: the 24-bit stream would clip anything beyond.
            juce::AudioBuffer<float> scaled (2, numSamples);

            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::multiply (scaled.getWritePointer (channel),
                                                       source.getReadPointer (channel), 1.0f / gain, numSamples);

            block = encodeFlac (scaled, sourceSampleRate);
        }
    }

    commitWordForState ({ std::move (block), sourceSampleRate, gain, sourceName, {}, {} }, std::move (sourcePath),
                        start, stateSerial);
}

void CaldervaneProcessor::commitWordForState (SavedWord stream, std::optional<juce::String> sourcePath,
                                              std::optional<int> start, std::optional<int> stateSerial)
{
    // The stored word and the word's root properties change together, so a save on a host's
    // thread never pairs one word's stream with another word's file or start.
    const juce::ScopedLock lock (storedLock);
    stream.sourcePath = sourcePath.has_value() ? (sourcePath->isEmpty() ? juce::var() : juce::var (*sourcePath))
                                               : screenWord.sourcePath;
    stream.wordStart = start.has_value() ? juce::var (*start) : screenWord.wordStart;
    screenWord = std::move (stream);

    // A new word claims the last state loaded; a restore claims only its own state, and only while
    // that is still the last one.
    if (! stateSerial.has_value() || *stateSerial == loadedStateSerial)
        wordStateSerial = loadedStateSerial;

    if (wordOwnsSavedState())
        describeInSavedState (screenWord);
}

void CaldervaneProcessor::storeWordStart (int position)
{
    const juce::ScopedLock lock (storedLock);
    screenWord.wordStart = position;

    if (wordOwnsSavedState())
        apvts.state.setProperty (SavedStateKeys::wordStart, position, nullptr);
}

void CaldervaneProcessor::keepWordOnScreenInSavedState (int stateSerial)
{
    const juce::ScopedLock lock (storedLock);

    // A later load decides what a save holds.
    if (stateSerial != loadedStateSerial)
        return;

    // With nothing on screen the project keeps naming its word, whose file may come back; a state
    // without a word loaded later keeps it too.
    if (source.getNumSamples() > 0)
        describeInSavedState (screenWord);
    else
        screenWord = describedInSavedState();

    wordStateSerial = stateSerial;
}

bool CaldervaneProcessor::wordOwnsSavedState() const
{
    return wordStateSerial == loadedStateSerial;
}

void CaldervaneProcessor::describeInSavedState (const SavedWord& word)
{
    // JUCE's copy assignment of an empty block passes null pointers to memcpy.
    if (word.flac.isEmpty())
        storedFlac.reset();
    else
        storedFlac = word.flac;

    storedRate = word.rate;
    storedGain = word.gain;
    storedName = word.name;
    setOrRemove (apvts.state, SavedStateKeys::sourcePath, word.sourcePath);
    setOrRemove (apvts.state, SavedStateKeys::wordStart, word.wordStart);
}

SavedWord CaldervaneProcessor::describedInSavedState() const
{
    return { storedFlac,
             storedRate,
             storedGain,
             storedName,
             apvts.state[SavedStateKeys::sourcePath],
             apvts.state[SavedStateKeys::wordStart] };
}
