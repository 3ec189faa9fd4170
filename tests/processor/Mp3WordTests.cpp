#include "WordFileFixtures.h"

using namespace proctest;
using namespace wordfiles;

namespace
{
    /** The normalised correlation of two signals over their common length, at no lag. */
    double correlation (const float* a, const float* b, int numSamples)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            ab += (double) a[i] * b[i];
            aa += (double) a[i] * a[i];
            bb += (double) b[i] * b[i];
        }

        return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
    }

    /** An MP3 of the word at its own rate, made by an encoder from a 16-bit WAV of it. */
    struct Mp3Kind
    {
        const char* what;
        juce::StringArray (*command) (const juce::File& wav, const juce::File& mp3, double sampleRate);
    };

    juce::String kilohertz (double sampleRate)
    {
        return juce::String (sampleRate / 1000.0);
    }

    /** lame encoding wav into mp3 in the bit rate mode that modeArguments give. The rate is named,
        as lame would pick a lower one for a low bit rate of its own accord. */
    juce::StringArray lameCommand (const juce::StringArray& modeArguments, const juce::File& wav, const juce::File& mp3,
                                   double sampleRate)
    {
        juce::StringArray command { "lame", "--quiet" };
        command.addArray (modeArguments);
        command.addArray (
            juce::StringArray { "--resample", kilohertz (sampleRate), wav.getFullPathName(), mp3.getFullPathName() });
        return command;
    }

    const Mp3Kind mp3Kinds[] = {
        { "CBR with an Info header",
          [] (const juce::File& wav, const juce::File& mp3, double sampleRate) {
              return lameCommand ({ "-b", "64" }, wav, mp3, sampleRate);
          } },
        { "VBR with a Xing header",
          [] (const juce::File& wav, const juce::File& mp3, double sampleRate) {
              return lameCommand ({ "-V", "4" }, wav, mp3, sampleRate);
          } },
        { "CBR behind an ID3v2 tag",
          [] (const juce::File& wav, const juce::File& mp3, double)
          {
              return juce::StringArray {
                  "ffmpeg",     "-loglevel", "error", "-y",        "-i",         wav.getFullPathName(), "-c:a",
                  "libmp3lame", "-b:a",      "64k",   "-metadata", "title=word", mp3.getFullPathName()
              };
          } },
    };

    juce::File encodeMp3 (const TempFolder& folder, const juce::AudioBuffer<float>& word, double sampleRate,
                          const Mp3Kind& kind)
    {
        const auto wav = folder.file ("source.wav");
        const auto mp3 = folder.file ("word.mp3");
        EXPECT_TRUE (writeAudioFile (wav, word, sampleRate, 16));
        EXPECT_TRUE (runTool (kind.command (wav, mp3, sampleRate)));
        return mp3;
    }
}  // namespace

TEST (Mp3Words, EveryRateKeepsTheWordsLengthAndPlace)
{
    const double rates[] = { 8000.0, 11025.0, 12000.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0 };

    for (const auto sampleRate : rates)
    {
        for (const auto numChannels : { 1, 2 })
        {
            for (const auto& kind : mp3Kinds)
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (numChannels) + " channels, "
                              + kind.what);
                TempFolder folder;
                const auto word = burstWord (sampleRate, 1.0, { 0.1, 0.45, 0.7 }, numChannels);
                const auto file = encodeMp3 (folder, word, sampleRate, kind);

                CaldervaneProcessor processor;
                ASSERT_TRUE (processor.loadSourceFile (file, true));
                EXPECT_EQ (processor.sourceSampleRate, sampleRate);

                // MPEG-1 frames hold 1152 samples, MPEG-2 and 2.5 frames (24 kHz and below) 576.
                const auto frame = sampleRate >= 32000.0 ? 1152 : 576;
                const auto& source = processor.source;
                EXPECT_LE (std::abs (source.getNumSamples() - word.getNumSamples()), frame);

                // In place: without the encoder's delay and padding taken off, the bursts would come late.
                const auto common = juce::jmin (source.getNumSamples(), word.getNumSamples());

                for (int channel = 0; channel < 2; ++channel)
                    EXPECT_GT (correlation (source.getReadPointer (channel),
                                            word.getReadPointer (juce::jmin (channel, numChannels - 1)), common),
                               0.9)
                        << channel;
            }
        }
    }
}

TEST (Mp3Words, DamagedMp3IsRefusedOrReadAsFarAsItGoes)
{
    TempFolder folder;
    const auto word = burstWord (44100.0, 2.0, { 0.1, 0.9, 1.5 });
    const auto genuine = fileBytes (encodeMp3 (folder, word, 44100.0, mp3Kinds[1]));

    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> damage;
    };

    const Case cases[] = {
        { "cut in half", [] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() / 2); } },
        { "cut after 300 bytes", [] (juce::MemoryBlock& bytes) { bytes.setSize (300); } },
        { "every 61st byte flipped",
          [] (juce::MemoryBlock& bytes)
          {
              for (size_t i = 200; i < bytes.getSize(); i += 61)
                  bytes[i] = (char) ~bytes[i];
          } },
        { "every frame marked as intensity stereo",
          [] (juce::MemoryBlock& bytes)
          {
              auto* data = static_cast<juce::uint8*> (bytes.getData());

              for (size_t i = 0; i + 3 < bytes.getSize(); ++i)
                  if (data[i] == 0xff && (data[i + 1] & 0xe0) == 0xe0)
                      data[i + 3] = (juce::uint8) (0x70 | (data[i + 3] & 0x0f));  // joint stereo, intensity on
          } },
        { "garbage after the first kilobyte",
          [] (juce::MemoryBlock& bytes) {
              juce::Random (3).fillBitsRandomly (static_cast<char*> (bytes.getData()) + 1024, bytes.getSize() - 1024);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = genuine;
        c.damage (bytes);

        CaldervaneProcessor processor;

        if (! processor.loadSourceFile (writeBytes (folder.file ("damaged.mp3"), bytes), true))
            continue;

        const auto& source = processor.source;
        EXPECT_EQ (source.getNumChannels(), 2);
        EXPECT_GE (source.getNumSamples(), 256);
        EXPECT_LE (source.getNumSamples(), word.getNumSamples() + 1152);
    }
}
