#include "SeedWriter.h"
#include "TestAudioFiles.h"
#include "WordFuzzInput.h"

// Writes small word files of every format into the folder given on the command line, as the word
// fuzzer's seeds: each behind the byte that picks its extension. The MP3 seeds come from Debian's
// lame. Nothing binary is kept in the repository.
namespace
{
    struct Seed
    {
        const char* name;
        const char* extension;
        double sampleRate;
        int numChannels, bitsPerSample;
    };

    const Seed seeds[] = {
        { "8-bit", ".wav", 8000.0, 1, 8 },    { "16-bit", ".wav", 11025.0, 2, 16 },
        { "24-bit", ".wav", 8000.0, 1, 24 },  { "float", ".wav", 8000.0, 2, 32 },
        { "16-bit", ".aif", 8000.0, 1, 16 },  { "24-bit", ".aiff", 8000.0, 2, 24 },
        { "16-bit", ".flac", 8000.0, 1, 16 }, { "24-bit", ".flac", 12000.0, 2, 24 },
        { "mono", ".ogg", 8000.0, 1, 16 },    { "stereo", ".ogg", 16000.0, 2, 16 },
    };

    /** The file behind its extension's byte, as the fuzzer reads its inputs. */
    bool writeInput (const juce::File& folder, const juce::String& name, const juce::StringArray& extensions,
                     const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
            return false;

        juce::MemoryOutputStream input;
        input.writeByte ((char) extensions.indexOf (file.getFileExtension()));
        input << bytes;
        return folder.getChildFile (name).replaceWithData (input.getData(), input.getDataSize());
    }

    bool writeMp3 (const juce::File& wav, const juce::File& mp3, const juce::StringArray& mode)
    {
        juce::ChildProcess lame;
        juce::StringArray arguments { "lame", "--quiet" };
        arguments.addArray (mode);
        arguments.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
        return lame.start (arguments) && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0;
    }

    bool writeSeeds (const juce::File& folder)
    {
        const proctest::TempFolder words;
        CaldervaneProcessor processor;
        const auto extensions = wordfuzz::extensions (processor.formatManager);
        bool written = true;

        for (const auto& seed : seeds)
        {
            const auto file = words.file (juce::String (seed.name) + seed.extension);
            const auto word = proctest::burstWord (seed.sampleRate, 0.08, { 0.01 }, seed.numChannels);
            written = proctest::writeAudioFile (file, word, seed.sampleRate, seed.bitsPerSample)
                      && writeInput (folder, file.getFileName() + ".word", extensions, file) && written;
        }

        // MPEG-2.5 at 8 kHz, CBR with an Info header, and MPEG-1 at 32 kHz, VBR with a Xing header.
        const std::pair<double, juce::StringArray> mp3s[] = { { 8000.0, { "-b", "16", "--resample", "8" } },
                                                              { 32000.0, { "-V", "6", "--resample", "32" } } };

        for (const auto& [sampleRate, mode] : mp3s)
        {
            const auto wav = words.file ("source.wav");
            const auto mp3 = words.file (juce::String ((int) sampleRate) + ".mp3");
            written = proctest::writeAudioFile (wav, proctest::burstWord (sampleRate, 0.1, { 0.01 }), sampleRate, 16)
                      && writeMp3 (wav, mp3, mode) && writeInput (folder, mp3.getFileName() + ".word", extensions, mp3)
                      && written;
        }

        return written;
    }
}  // namespace

int main (int argc, char** argv)
{
    return runSeedWriter (argc, argv, writeSeeds);
}
