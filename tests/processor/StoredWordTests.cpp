#include "SavedStateKeys.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

using namespace proctest;
namespace Keys = SavedStateKeys;

namespace
{
    constexpr double rate = 44100.0;

    /** n samples of silence with one decaying burst 0.1 s in, at the test rate. */
    juce::AudioBuffer<float> wordOfLength (int numSamples)
    {
        const auto first = (int) (0.1 * rate);
        const auto length = (int) (0.15 * rate);

        return makeSignal (2, numSamples,
                           [=] (int channel, int i)
                           {
                               if (i < first || i >= first + length)
                                   return 0.0f;

                               const auto k = (float) (i - first);
                               return (channel == 0 ? 0.4f : -0.3f) * std::exp (-6.0f * k / (float) length)
                                      * std::sin (0.06f * k);
                           });
    }

    /** A copy of buffer with every sample multiplied by factor. */
    juce::AudioBuffer<float> scaled (const juce::AudioBuffer<float>& buffer, float factor)
    {
        juce::AudioBuffer<float> copy (buffer);
        copy.applyGain (factor);
        return copy;
    }
}  // namespace

TEST (StoredWord, TenSecondsAtMostAreEmbeddedLongerWordsOnlyByTheirPath)
{
    struct Case
    {
        int numSamples;
        bool embedded;
    };

    const Case cases[] = {
        { (int) (rate * 10.0), true },
        { (int) (rate * 10.0) + 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numSamples);
        TempFolder folder;
        const auto file = folder.file ("long.wav");
        ASSERT_TRUE (writeAudioFile (file, wordOfLength (c.numSamples), rate));

        CaldervaneProcessor processor;
        ASSERT_TRUE (processor.loadSourceFile (file, true));
        ASSERT_EQ (processor.source.getNumSamples(), c.numSamples);

        const auto tree = savedTree (processor);
        const auto embedded = tree.getChildWithName (Keys::sourceAudio);
        EXPECT_EQ (embedded.isValid(), c.embedded);
        EXPECT_EQ (tree[Keys::sourcePath].toString(), file.getFullPathName());

        // Without the file only the embedded word can come back; with it, only the path can.
        if (c.embedded)
        {
            ASSERT_NE (embedded[Keys::flac].getBinaryData(), nullptr);
            EXPECT_EQ (readFlac (*embedded[Keys::flac].getBinaryData()).getNumSamples(), c.numSamples);
            ASSERT_TRUE (file.deleteFile());
        }

        CaldervaneProcessor restored;
        restoreState (restored, tree);

        EXPECT_EQ (restored.sourceName, "long");
        EXPECT_EQ (restored.sourceSampleRate, rate);
        EXPECT_LE (maxDifference (restored.source, processor.source), lsb24);
    }
}

TEST (StoredWord, WordAboveFullScaleIsStoredScaledDownWithItsGain)
{
    struct Case
    {
        float peak;
        float gain;
    };

    const Case cases[] = {
        { 0.5f, 1.0f },
        { 1.0f, 1.0f },
        { 2.0f, 2.0f },
        { 3.25f, 3.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        TempFolder folder;
        const auto file = folder.file ("peak.wav");

        // A float file keeps samples beyond full scale; the one loudest sample is on the right.
        auto word = burstWord (rate, 0.4, { 0.05 }, 2, 0.3f);
        word.setSample (1, 9000, -c.peak);
        ASSERT_TRUE (writeAudioFile (file, word, rate, 32));

        CaldervaneProcessor processor;
        ASSERT_TRUE (processor.loadSourceFile (file, true));
        ASSERT_EQ (processor.source.getMagnitude (0, processor.source.getNumSamples()), c.peak);

        const auto embedded = savedTree (processor).getChildWithName (Keys::sourceAudio);
        ASSERT_TRUE (embedded.isValid());
        EXPECT_EQ ((double) embedded[Keys::gain], (double) c.gain);
        EXPECT_EQ (processor.storedGain, c.gain);

        ASSERT_NE (embedded[Keys::flac].getBinaryData(), nullptr);
        const auto stored = readFlac (*embedded[Keys::flac].getBinaryData());
        EXPECT_LE (maxDifference (stored, scaled (word, 1.0f / c.gain)), 1.01f * lsb24);

        // Back at its own level, from the embedded stream alone.
        ASSERT_TRUE (file.deleteFile());
        CaldervaneProcessor restored;
        restoreState (restored, savedTree (processor));
        EXPECT_LE (maxDifference (restored.source, word), 1.01f * c.gain * lsb24);
        EXPECT_NEAR (restored.source.getMagnitude (0, restored.source.getNumSamples()), c.peak, c.gain * lsb24);
    }
}

TEST (StoredWord, EmptySourceReplacesTheStoredWordWithNothing)
{
    TempFolder folder;
    const auto file = folder.file ("loud.wav");
    auto word = burstWord (rate, 0.3, { 0.05 });
    word.setSample (0, 3000, 2.0f);
    ASSERT_TRUE (writeAudioFile (file, word, rate, 32));

    CaldervaneProcessor processor;
    ASSERT_TRUE (processor.loadSourceFile (file, true));
    ASSERT_FALSE (processor.storedFlac.isEmpty());
    ASSERT_EQ (processor.storedGain, 2.0f);

    processor.source = juce::AudioBuffer<float>();
    processor.encodeSourceForState (std::nullopt, std::nullopt);

    EXPECT_TRUE (processor.storedFlac.isEmpty());
    EXPECT_EQ (processor.storedGain, 1.0f);
    EXPECT_FALSE (savedTree (processor).getChildWithName (Keys::sourceAudio).isValid());
}

TEST (StoredWord, EmbeddedWordIsTheLastChildWithFlacRateGainAndName)
{
    TempFolder folder;
    const auto file = folder.file ("order.wav");
    ASSERT_TRUE (writeAudioFile (file, burstWord (48000.0, 0.3, { 0.05 }), 48000.0));

    CaldervaneProcessor processor;
    ASSERT_TRUE (processor.loadSourceFile (file, true));

    const auto tree = savedTree (processor);
    ASSERT_EQ (tree.getNumChildren(), ParamIDs::all.size() + 1);

    const auto embedded = tree.getChild (tree.getNumChildren() - 1);
    EXPECT_EQ (embedded.getType(), Keys::sourceAudio);
    ASSERT_EQ (embedded.getNumProperties(), 4);

    const char* const names[] = { "flac", "rate", "gain", "name" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (embedded.getPropertyName (i).toString(), names[i]) << i;

    EXPECT_TRUE (embedded[Keys::flac].isBinaryData());
    EXPECT_TRUE (embedded[Keys::rate].isDouble());
    EXPECT_TRUE (embedded[Keys::gain].isDouble());
    EXPECT_EQ ((double) embedded[Keys::rate], 48000.0);
    EXPECT_EQ ((double) embedded[Keys::gain], 1.0);
    EXPECT_EQ (embedded[Keys::name].toString(), "order");
}
