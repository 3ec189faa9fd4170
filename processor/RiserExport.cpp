#include "CaldervaneProcessor.h"
#include "AudioWriting.h"
#include "RiserFileName.h"
#include "WholeFile.h"

namespace
{
    juce::File exportFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Caldervane")
            .getChildFile ("Risers");
    }

    /** The riser as a complete WAV file in memory; empty when it cannot be made. JUCE writes a
        WAV's header only as its writer closes, after a seek whose failed flush it ignores, so a
        WAV written straight to a full disk can be cut short while its header names every frame.
        Made in memory first, the file's bytes are all known before one of them goes to disk. */
    juce::MemoryBlock riserWav (const juce::AudioBuffer<float>& riser, double sampleRate)
    {
        juce::MemoryBlock bytes;
        juce::WavAudioFormat wav;

        if (! writeStereo24 (wav, std::make_unique<juce::MemoryOutputStream> (bytes, false), riser, sampleRate))
            bytes.reset();

        return bytes;
    }

    /** The written file read back from the disk: the header that a reader will see names the riser. */
    bool holdsRiser (const juce::File& file, int length, double sampleRate)
    {
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

        return reader != nullptr && reader->numChannels == 2 && reader->bitsPerSample == 24
            && ! reader->usesFloatingPointData && reader->lengthInSamples == length
            && juce::roundToInt (reader->sampleRate) == juce::roundToInt (sampleRate);
    }
} // namespace

juce::File CaldervaneProcessor::exportRiserFile()
{
    if (result.buffer == nullptr || result.buffer->getNumSamples() == 0)
        return {};

    if (lastExportGeneration == result.renderGeneration && lastExportFile.existsAsFile())
        return lastExportFile;

    const auto folder = exportFolder();

    if (folder.createDirectory().failed())
        return {};

    const auto base = riserFileBase (result.sourceName, result.description);
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    juce::File chosen;

    for (int attempt = 0; attempt < 64 && chosen == juce::File(); ++attempt)
    {
        const auto tag = riserFileTag (juce::Random::getSystemRandom().nextInt (65536));
        const auto candidate = folder.getChildFile (base + "_" + stamp + "_" + tag + ".wav");

        if (! candidate.exists())
            chosen = candidate;
    }

    if (chosen == juce::File())
        return {};

    const auto& riser = *result.buffer;
    const auto wav = riserWav (riser, result.sampleRate);

    if (wav.isEmpty() || ! writeWholeFile (chosen, wav)
        || ! holdsRiser (chosen, riser.getNumSamples(), result.sampleRate))
    {
        chosen.deleteFile();
        return {};
    }

    lastExportFile = chosen;
    lastExportGeneration = result.renderGeneration;
    return chosen;
}
