#include "CaldervaneProcessor.h"
#include "AudioWriting.h"
#include "SampleCounts.h"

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
} // namespace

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
                juce::FloatVectorOperations::multiply (scaled.getWritePointer (channel), source.getReadPointer (channel),
                                                       1.0f / gain, numSamples);

            block = encodeFlac (scaled, sourceSampleRate);
        }
    }

    // The stored word and the word's root properties change together, so a save on a host's
    // thread never pairs one word's stream with another word's file or start.
    const juce::ScopedLock lock (storedLock);
    wordStateSerial = stateSerial.value_or (loadedStateSerial);

    if (! wordOwnsSavedState())
        return;

    storedFlac = std::move (block);
    storedRate = sourceSampleRate;
    storedGain = gain;
    storedName = sourceName;

    if (sourcePath.has_value())
    {
        if (sourcePath->isEmpty())
            apvts.state.removeProperty ("sourcePath", nullptr);
        else
            apvts.state.setProperty ("sourcePath", *sourcePath, nullptr);
    }

    if (start.has_value())
        apvts.state.setProperty ("wordStart", *start, nullptr);
}

bool CaldervaneProcessor::wordOwnsSavedState() const
{
    return wordStateSerial == loadedStateSerial;
}
