#include "SavedStateKeys.h"
#include "WordProcessor.h"

#include "WordAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include <sys/stat.h>

using namespace proctest;
namespace Keys = SavedStateKeys;

namespace
{
    /** Each channel its own shape, so that a swapped or repeated channel shows. */
    juce::AudioBuffer<float> distinctChannels (int numChannels, int numSamples)
    {
        return makeSignal (numChannels, numSamples,
                           [] (int channel, int i)
                           { return 0.1f * (float) (channel + 1) * std::sin (0.01f * (float) ((channel + 1) * i)); });
    }

    // Reduces onsets to plain integers, which a test can compare as a whole vector with EXPECT_EQ.
    // The order is kept, so a reordered list counts as a difference.
    std::vector<int> positions (const std::vector<Onset>& onsets)
    {
        std::vector<int> result;

        for (const auto& onset : onsets)
            result.push_back (onset.position);

        return result;
    }

    /** Everything of a word source that a refused file must leave alone. */
    struct WordSnapshot
    {
        explicit WordSnapshot (WordProcessor& w)
            : source (w.processor.source),
              sampleRate (w.processor.sourceSampleRate),
              name (w.processor.sourceName),
              overview (w.processor.sourceOverview),
              onsets (positions (w.processor.onsets)),
              wordStart (w.processor.wordStart),
              sourcePath (w.property (Keys::sourcePath)),
              wordStartProperty (w.property (Keys::wordStart)),
              wordLength (w.wordLength()),
              storedFlac (w.processor.storedFlac),
              riser (w.processor.result.buffer),
              generation (w.processor.result.renderGeneration)
        {
        }

        void expectUnchanged (WordProcessor& w) const
        {
            EXPECT_EQ (maxDifference (w.processor.source, source), 0.0f);
            EXPECT_EQ (w.processor.sourceSampleRate, sampleRate);
            EXPECT_EQ (w.processor.sourceName, name);
            EXPECT_EQ (w.processor.sourceOverview, overview);
            EXPECT_EQ (positions (w.processor.onsets), onsets);
            EXPECT_EQ (w.processor.wordStart, wordStart);
            EXPECT_EQ (w.property (Keys::sourcePath), sourcePath);
            EXPECT_EQ (w.property (Keys::wordStart), wordStartProperty);
            EXPECT_EQ (w.wordLength(), wordLength);
            EXPECT_TRUE (w.processor.storedFlac == storedFlac);
            EXPECT_EQ (w.processor.result.buffer, riser);
            EXPECT_EQ (w.processor.result.renderGeneration, generation);
            EXPECT_FALSE (w.changes.sent());
            EXPECT_EQ (w.tick(), 0);
        }

        juce::AudioBuffer<float> source;
        double sampleRate;
        juce::String name;
        std::vector<float> overview;
        std::vector<int> onsets;
        int wordStart;
        juce::var sourcePath, wordStartProperty;
        float wordLength;
        juce::MemoryBlock storedFlac;  // the word as the saved state holds it
        // Holding a share keeps the old buffer alive, so a new buffer cannot be given the same
        // address and pass the pointer comparison by chance.
        std::shared_ptr<juce::AudioBuffer<float>> riser;
        int generation;
    };

    /** A processor whose word "before" has been loaded, rendered and announced. */
    struct LoadedProcessor : WordProcessor
    {
        // The tick uses up the render that the load left pending, and the discarded call to sent()
        // clears the messages of both. Without these two steps expectUnchanged would report the
        // fixture's own load as a change.
        LoadedProcessor()
        {
            EXPECT_TRUE (load ("before.wav", smallWord()));
            tick();
            changes.sent();
        }
    };
}  // namespace

//==============================================================================
TEST (WordSource, LoadTakesTwoChannelsOfAFileOfAtLeast256Samples)
{
    struct Case
    {
        int numChannels, numSamples;
        double sampleRate;
    };

    const Case cases[] = {
        { 2, 256, rate },     // the shortest file taken
        { 1, 3000, rate },    // mono: the one channel on both
        { 6, 3000, rate },    // only the first two of six
        { 2, 3000, 8000.0 },  // the lowest and highest rates taken
        { 2, 3000, 384000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, " + juce::String (c.numSamples) + " samples at "
                      + juce::String (c.sampleRate));
        WordProcessor w;
        const auto signal = distinctChannels (c.numChannels, c.numSamples);
        const auto file = w.write ("take one.wav", signal, c.sampleRate);

        ASSERT_TRUE (w.processor.loadSourceFile (file, true));

        const auto& source = w.processor.source;
        ASSERT_EQ (source.getNumChannels(), 2);
        ASSERT_EQ (source.getNumSamples(), c.numSamples);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.numSamples; ++i)
                ASSERT_EQ (source.getSample (channel, i), signal.getSample (std::min (channel, c.numChannels - 1), i))
                    << channel << " " << i;

        EXPECT_EQ (w.processor.sourceSampleRate, c.sampleRate);
        EXPECT_EQ (w.processor.sourceName, "take one");
        EXPECT_EQ (w.property (Keys::sourcePath).toString(), file.getFullPathName());
        EXPECT_EQ (w.processor.sourceOverview.size(), (size_t) 700);

        // A chosen file starts the word on its first onset and stops the old word's preview.
        const auto firstOnset = w.processor.onsets.empty() ? 0 : w.processor.onsets.front().position;
        EXPECT_EQ (w.processor.wordStart, firstOnset);
        EXPECT_EQ ((int) w.property (Keys::wordStart), firstOnset);
        EXPECT_EQ (w.processor.previewCommand.load(), PreviewCommand::stop);
        EXPECT_TRUE (w.changes.sent());
        EXPECT_EQ (w.tick(), 1);
    }
}

TEST (WordSource, LongFileKeepsExactlyItsFirstSixHundredSeconds)
{
    // 601 s at the lowest rate, 16-bit mono, so that the test stays fast; the last second differs.
    constexpr double lowRate = 8000.0;
    // 8000 x 600 gives 4,800,000 samples kept out of the 4,808,000 written.
    const auto kept = (int) (juce::int64) (lowRate * 600.0);
    const auto signal = makeSignal (1, kept + (int) lowRate, [kept] (int, int i) { return i < kept ? 0.25f : -0.5f; });

    WordProcessor w;
    ASSERT_TRUE (w.processor.loadSourceFile (w.write ("long.wav", signal, lowRate, 16), true));

    ASSERT_EQ (w.processor.source.getNumSamples(), kept);

    // Sample kept - 1 is the last one at 0.25; the file's next one is -0.5, so keeping the end of
    // the file instead of its start would show here. One 16-bit step is about 0.00003, well inside
    // the tolerance.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (w.processor.source.getSample (channel, kept - 1), 0.25f, 1.0e-4f);
}

TEST (WordSource, RefusedFileChangesNothing)
{
    struct Case
    {
        const char* what;
        std::function<juce::File (WordProcessor&)> make;
    };

    // A good word in every respect but its rate.
    const auto atRate = [] (const char* fileName, double sampleRate)
    {
        return [fileName, sampleRate] (WordProcessor& w)
        { return w.write (fileName, distinctChannels (2, 3000), sampleRate); };
    };

    const Case cases[] = {
        { "255 samples", [] (WordProcessor& w) { return w.write ("short.wav", distinctChannels (2, 255)); } },
        { "garbage named .wav",
          [] (WordProcessor& w)
          {
              juce::MemoryBlock bytes (4096);
              juce::Random (7).fillBitsRandomly (bytes.getData(), bytes.getSize());
              const auto file = w.folder.file ("garbage.wav");
              file.replaceWithData (bytes.getData(), bytes.getSize());
              return file;
          } },
        { "empty file",
          [] (WordProcessor& w)
          {
              const auto file = w.folder.file ("empty.wav");
              file.create();
              return file;
          } },
        { "valid WAV named .txt",
          [] (WordProcessor& w)
          {
              const auto wav = w.write ("valid.wav", smallWord());
              const auto file = w.folder.file ("valid.txt");
              wav.moveFileTo (file);
              return file;
          } },
        { "header says 4000 Hz", atRate ("4000.wav", 4000.0) },
        { "7999 Hz", atRate ("7999.wav", 7999.0) },
        { "384001 Hz", atRate ("384001.wav", 384001.0) },
        { "missing file", [] (WordProcessor& w) { return w.folder.file ("missing.wav"); } },
        { "folder named .wav",
          [] (WordProcessor& w)
          {
              const auto folder = w.folder.file ("folder.wav");
              folder.createDirectory();
              return folder;
          } },
        { "no file at all", [] (WordProcessor&) { return juce::File(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoadedProcessor w;
        const auto file = c.make (w);
        const WordSnapshot before (w);

        EXPECT_FALSE (w.processor.loadSourceFile (file, true));
        before.expectUnchanged (w);
    }
}

TEST (WordSource, FifoNamedAsAWaveFileIsRefusedWithoutBlocking)
{
    LoadedProcessor w;
    const auto fifo = w.folder.file ("x.wav");
    // A FIFO has a valid name and exists, but opening it for reading normally blocks until some
    // process opens it for writing. Nobody writes here, so the loader has to turn it down without
    // such an open.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const WordSnapshot before (w);

    const auto start = std::chrono::steady_clock::now();
    // Starts as true so that a load which never ran or never finished cannot pass for a refusal.
    auto accepted = true;
    EXPECT_TRUE (returnsPromptly (fifo, [&] { accepted = w.processor.loadSourceFile (fifo, true); }));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE (accepted);
    EXPECT_LT (elapsed, std::chrono::seconds (1));
    before.expectUnchanged (w);
}

TEST (WordSource, ReadsEveryBasicFormat)
{
    struct Case
    {
        const char* extension;
        int bitsPerSample;
        bool lossless;
    };

    const Case cases[] = {
        { ".wav", 24, true },
        { ".aiff", 24, true },
        { ".flac", 24, true },
        { ".ogg", 32, false },
    };

    const auto word = smallWord (48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        WordProcessor w;
        const auto file = w.write (juce::String ("word") + c.extension, word, 48000.0, c.bitsPerSample);

        ASSERT_TRUE (w.processor.loadSourceFile (file, true));
        EXPECT_EQ (w.processor.sourceSampleRate, 48000.0);
        EXPECT_EQ (w.processor.sourceName, "word");
        ASSERT_EQ (w.processor.source.getNumChannels(), 2);
        ASSERT_EQ (w.processor.source.getNumSamples(), word.getNumSamples());

        // 24-bit quantisation for the lossless ones; the lossy one keeps the bursts' level.
        const auto tolerance = c.lossless ? 2.0f / 8388608.0f : 0.05f;

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (w.processor.source.getMagnitude (channel, 0, word.getNumSamples()),
                         word.getMagnitude (channel, 0, word.getNumSamples()), tolerance);

            if (! c.lossless)
                continue;

            for (int i = 0; i < word.getNumSamples(); ++i)
                ASSERT_NEAR (w.processor.source.getSample (channel, i), word.getSample (channel, i), tolerance)
                    << channel << " " << i;
        }
    }

    // MP3 files are read but cannot be written here: their own tests make them with encoders.
    CaldervaneProcessor processor;
    EXPECT_TRUE (
        juce::StringArray::fromTokens (processor.formatManager.getWildcardForAllFormats(), ";", {}).contains ("*.mp3"));
}

TEST (WordSource, NonFiniteSamplesOfAFloatFileBecomeZero)
{
    auto word = distinctChannels (2, 1000);
    // The three kinds of non-finite value are spread over both channels, so that cleaning only the
    // first channel or only NaN would not be enough.
    word.setSample (0, 10, notANumberF);
    word.setSample (0, 20, infinityF);
    word.setSample (1, 30, -infinityF);

    WordProcessor w;
    const auto file = w.write ("bad samples.wav", word);

    // The fixture itself: the float file holds the non-finite samples.
    {
        // Without this check the test could pass for the wrong reason, if writing the file had
        // already removed the bad values. The block closes the reader before the processor loads
        // the same file.
        std::unique_ptr<juce::AudioFormatReader> reader (w.processor.formatManager.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> written (2, 1000);
        reader->read (&written, 0, 1000, 0, true, true);
        ASSERT_TRUE (std::isnan (written.getSample (0, 10)));
        ASSERT_TRUE (std::isinf (written.getSample (1, 30)));
    }

    ASSERT_TRUE (w.processor.loadSourceFile (file, true));

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const auto original = word.getSample (channel, i);
            // Only the bad samples may turn to zero; their neighbours have to come back exactly,
            // so muting a whole block around them would fail.
            ASSERT_EQ (w.processor.source.getSample (channel, i), std::isfinite (original) ? original : 0.0f)
                << channel << " " << i;
        }
    }
}

TEST (WordSource, LoadWithoutResetKeepsTheWordStartAndTheWordLength)
{
    WordProcessor w;
    ASSERT_TRUE (w.load ("long word.wav", burstWord (rate, 1.5, { 0.1, 0.6, 1.2 })));
    w.tick();

    w.processor.setWordStart (60000, false);
    setParameter (w.processor, ParamIDs::wordLen, 777.0f);
    w.tick();
    w.changes.sent();

    // The new word is shorter than the old start.
    const auto file = w.write ("short word.wav", smallWord());
    ASSERT_TRUE (w.processor.loadSourceFile (file, false));

    EXPECT_EQ (w.processor.source.getNumSamples(), smallWord().getNumSamples());
    EXPECT_EQ (w.processor.wordStart, 60000);
    EXPECT_EQ ((int) w.property (Keys::wordStart), 60000);
    EXPECT_EQ (w.wordLength(), 777.0f);
    EXPECT_EQ (w.property (Keys::sourcePath).toString(), file.getFullPathName());
    EXPECT_TRUE (w.changes.sent());

    // Rendering from a start beyond the end is harmless.
    EXPECT_EQ (w.tick(), 1);
    EXPECT_EQ (w.processor.wordStart, 60000);
}

//==============================================================================
TEST (WordSource, WordStartClampsIntoTheSourceAndMirrorsIntoTheState)
{
    constexpr int numSamples = 20000;

    struct Case
    {
        int sample, expected;
    };

    const Case cases[] = {
        { 1234, 1234 },
        { -50, 0 },
        { numSamples + 10, numSamples - 1 },
        { numSamples - 1, numSamples - 1 },
        { INT_MIN, 0 },
        { INT_MAX, numSamples - 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        WordProcessor w;
        w.placeSource (numSamples, { 5000 });
        w.processor.setWordStart (c.sample, false);

        EXPECT_EQ (w.processor.wordStart, c.expected);
        EXPECT_EQ ((int) w.property (Keys::wordStart), c.expected);
        EXPECT_TRUE (w.processor.needsRender.load());
        EXPECT_TRUE (w.changes.sent());
    }
}

TEST (WordSource, WordStartDoesNothingWithoutASource)
{
    WordProcessor w;
    w.processor.onsets = onsetsAt ({ 100, 500 });  // onsets alone are no source
    const auto wordLength = w.wordLength();

    w.processor.setWordStart (300, true);
    w.processor.setWordStart (300, false);
    w.processor.stepWordStart (1);
    w.processor.stepWordStart (-1);

    EXPECT_EQ (w.processor.wordStart, 0);
    EXPECT_FALSE (w.processor.apvts.state.hasProperty (Keys::wordStart));
    EXPECT_EQ (w.wordLength(), wordLength);
    EXPECT_FALSE (w.processor.needsRender.load());
    EXPECT_FALSE (w.changes.sent());
}

TEST (WordSource, WordStartSnapsToTheNearestOnsetWithinSixtyMilliseconds)
{
    struct Case
    {
        const char* what;
        double sampleRate;
        std::vector<Onset> onsets;
        int click;
        bool snap;
        int expected;
    };

    // The limit is truncated: 2646 samples at 44100 Hz, 661 (not 662) at 11025 Hz.
    const auto limit = (int) (0.06 * rate);
    const auto lowLimit = (int) (0.06 * 11025.0);

    const Case cases[] = {
        { "at the limit after", rate, onsetsAt ({ 10000 }), 10000 + limit, true, 10000 },
        { "at the limit before", rate, onsetsAt ({ 10000 }), 10000 - limit, true, 10000 },
        { "one beyond after", rate, onsetsAt ({ 10000 }), 10000 + limit + 1, true, 10000 + limit + 1 },
        { "one beyond before", rate, onsetsAt ({ 10000 }), 10000 - limit - 1, true, 10000 - limit - 1 },
        { "truncated limit", 11025.0, onsetsAt ({ 10000 }), 10000 + lowLimit, true, 10000 },
        { "beyond truncated limit", 11025.0, onsetsAt ({ 10000 }), 10000 + lowLimit + 1, true, 10000 + lowLimit + 1 },
        { "nearest of two", rate, onsetsAt ({ 9000, 10500 }), 10000, true, 10500 },
        { "tie: later first", rate, onsetsAt ({ 12000, 8000 }), 10000, true, 12000 },
        { "tie: earlier first", rate, onsetsAt ({ 8000, 12000 }), 10000, true, 8000 },
        { "without snapping", rate, onsetsAt ({ 10001 }), 10000, false, 10000 },
        { "no onsets", rate, {}, 10000, true, 10000 },
        { "clamped, then snapped", rate, onsetsAt ({ 100 }), -50, true, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WordProcessor w;
        w.placeSource (30000, {}, c.sampleRate);
        w.processor.onsets = c.onsets;
        w.processor.setWordStart (c.click, c.snap);

        EXPECT_EQ (w.processor.wordStart, c.expected);
        EXPECT_EQ ((int) w.property (Keys::wordStart), c.expected);
    }
}

TEST (WordSource, WordStartStepsFromOnsetToOnset)
{
    struct Case
    {
        int from, direction, expected;
    };

    // Onsets at 100, 500 and 900.
    const Case cases[] = {
        { 500, 1, 900 },   { 500, -1, 100 }, { 600, -1, 500 }, { 600, 1, 900 },  { 900, 1, 900 }, { 1000, 1, 900 },
        { 1000, -1, 900 }, { 50, -1, 100 },  { 50, 1, 100 },   { 100, -1, 100 }, { 100, 1, 500 }, { 900, -1, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.direction > 0 ? " +1" : " -1"));
        WordProcessor w;
        w.placeSource (2000, { 100, 500, 900 });
        w.processor.wordStart = c.from;
        w.processor.stepWordStart (c.direction);

        EXPECT_EQ (w.processor.wordStart, c.expected);
        EXPECT_EQ ((int) w.property (Keys::wordStart), c.expected);
        EXPECT_TRUE (w.processor.needsRender.load());
        EXPECT_TRUE (w.changes.sent());
    }

    // An onset beyond the end of the source lands on its last sample.
    WordProcessor w;
    w.placeSource (700, { 100, 500, 900 });
    w.processor.wordStart = 500;
    w.processor.stepWordStart (1);
    EXPECT_EQ (w.processor.wordStart, 699);

    // Without onsets nothing moves.
    w.processor.onsets.clear();
    w.changes.sent();
    w.processor.stepWordStart (-1);
    EXPECT_EQ (w.processor.wordStart, 699);
    EXPECT_FALSE (w.changes.sent());
}

TEST (WordSource, WordLengthFollowsEachMoveInWholeMilliseconds)
{
    // A steady tone: the word runs to the 1.2 s limit, except where the source ends first.
    const auto tone = makeSignal (2, (int) (2.0 * rate),
                                  [] (int, int i) { return 0.3f * std::sin (0.05f * (float) i); });
    const auto bursts = burstWord (rate, 1.0, { 0.1, 0.3, 0.55 });

    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>& source;
        int start;
    };

    const Case cases[] = {
        { "tone from its start", tone, 0 },
        { "tone near its end", tone, tone.getNumSamples() - 3000 },
        { "tone's last sample", tone, tone.getNumSamples() - 1 },
        { "first burst", bursts, (int) (0.1 * rate) },
        { "between bursts", bursts, (int) (0.2 * rate) },
        { "last burst", bursts, (int) (0.55 * rate) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WordProcessor w;
        ASSERT_TRUE (w.load ("word.wav", c.source));
        w.processor.setWordStart (c.start, false);

        // The word ends 60 ms to 1.2 s after its start, both limits truncated; the knob holds
        // whole milliseconds from 40 to 1500.
        const auto samples = findWordLength (w.processor.source, rate, c.start, (int) (rate * 0.06),
                                             (int) (rate * 1.2));
        const auto expected = juce::jlimit (40, 1500, juce::roundToInt ((double) samples * 1000.0 / rate));
        EXPECT_EQ (w.wordLength(), (float) expected);
        EXPECT_EQ (w.processor.getWordLengthSamples(), (int) ((double) expected * 0.001 * rate));
    }

    // Exact values where the analysis leaves no doubt.
    WordProcessor w;
    ASSERT_TRUE (w.load ("tone.wav", tone));
    w.processor.setWordStart (0, false);
    EXPECT_EQ (w.wordLength(), 1200.0f);
    w.processor.setWordStart (tone.getNumSamples() - 1, false);
    EXPECT_EQ (w.wordLength(), 40.0f);

    // Stepping moves the length too; the knob afterwards sets the rendered word, not the start.
    // With the word included the riser is the build-up followed by the word.
    WordProcessor b;
    ASSERT_TRUE (b.load ("bursts.wav", bursts));
    ASSERT_GE (b.processor.onsets.size(), (size_t) 2);
    setParameter (b.processor, ParamIDs::word, 1.0f);
    setParameter (b.processor, ParamIDs::wordLen, 1000.0f);
    b.processor.stepWordStart (1);
    EXPECT_NE (b.wordLength(), 1000.0f);

    const auto start = b.processor.wordStart;
    setParameter (b.processor, ParamIDs::wordLen, 45.0f);
    EXPECT_EQ (b.tick(), 1);
    EXPECT_EQ (b.processor.wordStart, start);
    EXPECT_EQ (b.processor.getWordLengthSamples(), 1984);  // 45 ms at 44100 Hz, truncated
    EXPECT_EQ (b.processor.result.length, b.processor.result.buildSamples + 1984);
}
