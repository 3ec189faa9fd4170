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

    /** The written file read back from the disk: the header that a reader will see names the riser
        at exactly the whole rate it was written with. */
    bool holdsRiser (const juce::File& file, int length, int wholeRate)
    {
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

        return reader != nullptr && reader->numChannels == 2 && reader->bitsPerSample == 24
               && ! reader->usesFloatingPointData && reader->lengthInSamples == length
               && reader->sampleRate == (double) wholeRate;
    }
}  // namespace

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

    // A WAV holds whole rates, and JUCE's writer would truncate a captured or restored rate such
    // as 47999.5 rather than round it.
    const auto wholeRate = juce::roundToInt (result.sampleRate);
    const auto& riser = *result.buffer;
    const auto wav = riserWav (riser, (double) wholeRate);

    if (wav.isEmpty() || ! writeWholeFile (chosen, wav) || ! holdsRiser (chosen, riser.getNumSamples(), wholeRate))
    {
        chosen.deleteFile();
        return {};
    }

    lastExportFile = chosen;
    lastExportGeneration = result.renderGeneration;
    return chosen;
}
