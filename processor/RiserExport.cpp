/*
 * Writes the finished riser as a 24-bit stereo WAV under the user's documents folder and returns
 * that file, or an empty juce::File when a step fails. A render that was already exported is
 * answered from the last file. Otherwise a free name is picked, the audio is written and the
 * result is read back; the file and its render generation are remembered only after that check
 * passes.
 */
#include "CaldervaneProcessor.h"
#include "AudioWriting.h"
#include "RiserFileName.h"

namespace
{
    juce::File exportFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Caldervane")
            .getChildFile ("Risers");
    }

    /** JUCE completes a WAV only when its writer and stream close, and reports a short disk or a
        failed header write nowhere: the finished file is read back to prove it holds the riser. */
    bool holdsRiser (const juce::File& file, int length, double sampleRate)
    {
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        // The reader takes over the released stream; true has the format delete it when no reader
        // can be made.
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

    // The generation alone is not enough: the user may have deleted or moved the file since.
    if (lastExportGeneration == result.renderGeneration && lastExportFile.existsAsFile())
        return lastExportFile;

    const auto folder = exportFolder();

    if (folder.createDirectory().failed())
        return {};

    const auto base = riserFileBase (result.sourceName, result.description);
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    juce::File chosen;

    // The stamp is only as fine as a second, so the random tag separates exports within one. After
    // 64 taken names chosen stays empty.
    for (int attempt = 0; attempt < 64 && chosen == juce::File(); ++attempt)
    {
        const auto tag = riserFileTag (juce::Random::getSystemRandom().nextInt (65536));
        const auto candidate = folder.getChildFile (base + "_" + stamp + "_" + tag + ".wav");

        if (! candidate.exists())
            chosen = candidate;
    }

    if (chosen == juce::File())
        return {};

    juce::WavAudioFormat wav;
    const auto& riser = *result.buffer;

    if (! writeStereo24 (wav, chosen.createOutputStream (32768), riser, result.sampleRate)
        || ! holdsRiser (chosen, riser.getNumSamples(), result.sampleRate))
    {
        chosen.deleteFile();
        return {};
    }

    lastExportFile = chosen;
    lastExportGeneration = result.renderGeneration;
    return chosen;
}
