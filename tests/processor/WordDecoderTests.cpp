#include "WordFileFixtures.h"

using namespace proctest;
using namespace wordfiles;

TEST (WordDecoders, FlacAndOggReadAsJucesOwnReadersReadThem)
{
    struct Case
    {
        const char* what;
        const char* fileName;
        int numChannels, bitsPerSample;
        bool bySox;  // JUCE writes FLAC of 16 and 24 bits only
    };

    const Case cases[] = {
        { "16-bit stereo FLAC", "a.flac", 2, 16, false },
        { "24-bit mono FLAC", "b.flac", 1, 24, false },
        { "24-bit 6-channel FLAC", "c.flac", 6, 24, false },
        { "8-bit stereo FLAC", "d.flac", 2, 8, true },
        { "stereo Ogg", "e.ogg", 2, 16, false },
        { "mono Ogg", "f.ogg", 1, 16, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        const auto word = burstWord (48000.0, 1.5, { 0.1, 0.8 }, c.numChannels);
        const auto file = folder.file (c.fileName);

        if (c.bySox)
        {
            const auto wav = folder.file ("source.wav");
            ASSERT_TRUE (writeAudioFile (wav, word, 48000.0, 24));
            ASSERT_TRUE (runTool (
                { "sox", wav.getFullPathName(), "-b", juce::String (c.bitsPerSample), file.getFullPathName() }));
        }
        else
        {
            ASSERT_TRUE (writeAudioFile (file, word, 48000.0, c.bitsPerSample));
        }

        juce::AudioFormatManager juceFormats;
        juceFormats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> expected (juceFormats.createReaderFor (file));
        CaldervaneProcessor processor;
        std::unique_ptr<juce::AudioFormatReader> reader (processor.formatManager.createReaderFor (file));
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ (reader->getFormatName(), expected->getFormatName());
        EXPECT_EQ (reader->sampleRate, expected->sampleRate);
        EXPECT_EQ (reader->numChannels, expected->numChannels);
        EXPECT_EQ (reader->lengthInSamples, expected->lengthInSamples);

        // Bit for bit: a word that a project embeds keeps the samples it always had.
        const auto ours = readAll (*reader);
        const auto theirs = readAll (*expected);
        ASSERT_EQ (theirs.getNumSamples(), expected->lengthInSamples);  // a failed read gives none
        ASSERT_EQ (ours.getNumSamples(), theirs.getNumSamples());

        for (int channel = 0; channel < ours.getNumChannels(); ++channel)
            EXPECT_EQ (std::memcmp (ours.getReadPointer (channel), theirs.getReadPointer (channel),
                                    sizeof (float) * (size_t) ours.getNumSamples()),
                       0)
                << channel;

        // Read again from the start, as a second pass over the same reader would.
        EXPECT_EQ (maxDifference (readAll (*reader), theirs), 0.0f);
    }
}

TEST (WordDecoders, WordFilesOfTheSameNamesAsEverAreTaken)
{
    CaldervaneProcessor processor;
    EXPECT_EQ (processor.formatManager.getWildcardForAllFormats(), "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg;*.mp3");

    juce::StringArray names;

    for (auto* format : processor.formatManager)
        names.add (format->getFormatName());

    EXPECT_EQ (names.joinIntoString (", "), "WAV file, AIFF file, FLAC file, Ogg-Vorbis file, MP3 file");
}
