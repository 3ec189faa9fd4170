#include "SavedStateKeys.h"
#include "TestAudioFiles.h"

#include "RiserFileName.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace proctest;
namespace Keys = SavedStateKeys;

namespace
{
    constexpr double rate = 44100.0;

    /** HOME, and with it the documents folder, pointed at an empty folder for one test. */
    struct ScopedHome
    {
        ScopedHome() { setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1); }

        ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

        // These three only build paths and create nothing, so a test can still assert that a
        // folder does not exist.
        juce::File documents() const { return home.folder.getChildFile ("Documents"); }
        juce::File caldervane() const { return documents().getChildFile ("Caldervane"); }
        juce::File risers() const { return caldervane().getChildFile ("Risers"); }

        // Lists directories and hidden files as well as WAV files, so a leftover partial or
        // temporary file changes the count. A missing folder gives an empty array.
        juce::Array<juce::File> exported() const
        {
            return risers().findChildFiles (juce::File::findFilesAndDirectories, false);
        }

        // The initialiser runs before the constructor body overwrites HOME, so this holds the
        // outer value that the destructor restores.
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        TempFolder home;
    };

    /** The tags that the next draws of the shared random generator give, in order. */
    juce::StringArray nextTags (int count)
    {
        // JUCE's Random is fully determined by its seed, so a copy seeded with the current state
        // gives the same draws without advancing the shared generator. The bound 65536 yields 0 to
        // 65535, the range that fits four hexadecimal digits.
        juce::Random copy (juce::Random::getSystemRandom().getSeed());
        juce::StringArray tags;

        for (int i = 0; i < count; ++i)
            tags.add (riserFileTag (copy.nextInt (65536)));

        return tags;
    }

    juce::String stampOf (juce::Time time)
    {
        // Whole seconds only, so two exports within one second share a stamp and differ by their
        // tag.
        return time.formatted ("%Y%m%d-%H%M%S");
    }

    /** A processor in a host at hostRate, with its own documents folder and word files. */
    struct Exporter
    {
        explicit Exporter (double hostRate = rate)
            : hosted ({}, hostRate, 512)
        {
        }

        /** Loads a small word of bursts as name.wav and renders it. */
        void load (const juce::String& name, double sampleRate = rate, bool render = true)
        {
            // An ASSERT leaves only load itself, not the test that called it. A test that needs
            // the render therefore checks the result again before dereferencing it.
            const auto file = words.file (name + ".wav");
            ASSERT_TRUE (writeAudioFile (file, burstWord (sampleRate, 0.5, { 0.05, 0.25 }), sampleRate));
            ASSERT_TRUE (processor.loadSourceFile (file, true));

            // Loading alone leaves processor.result as it was; the render happens on this tick.
            // Passing false keeps the earlier riser in place while the new word waits.
            if (render)
                processor.timerCallback();
        }

        /** Makes the word of load() the word at wordRate, as a restored state's "rate" names it, and renders it. */
        void restoreAtRate (double wordRate)
        {
            load ("word", rate, false);
            auto state = savedTree (processor);
            state.removeProperty (Keys::sourcePath, nullptr);
            state.getChildWithName (Keys::sourceAudio).setProperty (Keys::rate, wordRate, nullptr);
            restoreState (processor, state);
            processor.timerCallback();
        }

        /** The name the next export should choose with the given stamp: the tag of the next draw. */
        juce::String expectedName (const juce::String& stamp, const juce::String& tag) const
        {
            return riserFileBase (processor.result.sourceName, processor.result.description) + "_" + stamp + "_" + tag
                   + ".wav";
        }

        // Members are built in this order and destroyed in reverse: HOME already points at the
        // temporary folder when the processor is constructed, and is restored only after the
        // processor is gone.
        ScopedHome home;
        TempFolder words;
        HostedProcessor hosted;
        // Refers into hosted, so it has to be declared after it.
        CaldervaneProcessor& processor = hosted.processor;
    };

    /** The written file read back: its format and its samples. */
    struct ReadBack
    {
        explicit ReadBack (const juce::File& file)
        {
            juce::WavAudioFormat wav;

            // createReaderFor takes ownership of the released stream and, because of the true,
            // deletes it even if the data is not a WAV file. In that case, or if the file cannot
            // be opened, reader stays null and samples stays empty.
            if (auto stream = file.createInputStream())
                reader.reset (wav.createReaderFor (stream.release(), true));

            if (reader != nullptr)
            {
                samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
                reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
            }
        }

        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioBuffer<float> samples;
    };

    /** The file holds every frame of the riser as 24-bit stereo integer PCM at sampleRate. */
    void expectHoldsRiser (const juce::File& file, const juce::AudioBuffer<float>& riser, double sampleRate)
    {
        const ReadBack written (file);
        // Stops here on an unreadable file, since the checks below dereference the reader.
        ASSERT_NE (written.reader, nullptr) << file.getFullPathName();
        EXPECT_EQ (written.reader->numChannels, 2u);
        EXPECT_EQ (written.reader->bitsPerSample, 24u);
        EXPECT_FALSE (written.reader->usesFloatingPointData);
        EXPECT_EQ (written.reader->sampleRate, sampleRate);
        // Has to be an ASSERT: the loop below indexes both buffers up to the riser's length.
        ASSERT_EQ (written.reader->lengthInSamples, (juce::int64) riser.getNumSamples());

        // One 24-bit step, and the float rounding of the conversions on both sides.
        const auto tolerance = 1.0f / 8388608.0f + 1.0e-7f;

        // A 24-bit sample has 2^23 = 8388608 steps per unit, so one step is about 1.19e-7 and the
        // whole tolerance about 2.2e-7. The first mismatch ends the comparison, which avoids a
        // message for each following sample.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < riser.getNumSamples(); ++i)
                ASSERT_NEAR (written.samples.getSample (channel, i), riser.getSample (channel, i), tolerance)
                    << channel << " " << i;
    }

    /** An export on a disk that is full after limitBytes: no file of the process may grow beyond
        them, and a write past them fails (SIGXFSZ ignored) instead of ending the process. */
    juce::File exportWithFileSizeLimit (CaldervaneProcessor& processor, rlim_t limitBytes)
    {
        rlimit previous {};

        if (getrlimit (RLIMIT_FSIZE, &previous) != 0)
        {
            ADD_FAILURE() << "no file-size limit to set";
            return {};
        }

        auto limited = previous;
        limited.rlim_cur = limitBytes;

        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        const auto limitSet = setrlimit (RLIMIT_FSIZE, &limited) == 0;
        const auto file = processor.exportRiserFile();
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);

        EXPECT_TRUE (limitSet);
        return file;
    }
}  // namespace

//==============================================================================
TEST (Export, WritesTheRiserAs24BitStereoAtTheWordRate)
{
    Exporter e (48000.0);  // the host runs at another rate than the word
    e.load ("vox take 3");
    ASSERT_NE (e.processor.result.buffer, nullptr);

    const auto file = e.processor.exportRiserFile();

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), e.home.risers());
    EXPECT_EQ (e.processor.result.length, e.processor.result.buffer->getNumSamples());
    // Expects the word's 44100 Hz although the host runs at 48000 Hz, so the riser is neither
    // resampled nor labelled with the host rate.
    expectHoldsRiser (file, *e.processor.result.buffer, rate);
}

TEST (Export, NamesTheFileAfterWordDescriptionTimeAndTag)
{
    Exporter e;
    e.load ("vox take 3");

    // The clock may pass into the next second during the export, so the stamp is bracketed and a
    // name with either time is accepted.
    const auto before = juce::Time::getCurrentTime();
    // Taken before the export, because the export itself draws from the generator and moves it on.
    const auto tag = nextTags (1)[0];
    const auto file = e.processor.exportRiserFile();
    const auto after = juce::Time::getCurrentTime();

    // The stamp is taken once, within the call.
    const juce::String base ("vox take 3 riser REVERB 8x1-16 CLASSIC 140bpm");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName() == base + "_" + stampOf (before) + "_" + tag + ".wav"
                 || file.getFileName() == base + "_" + stampOf (after) + "_" + tag + ".wav")
        << file.getFileName();
}

TEST (Export, FileBaseIsALegalVisibleNameOfAtMost120CharactersAnd200Bytes)
{
    const auto euro = juce::String::charToString ((juce::juce_wchar) 0x20ac);   // 3 bytes in UTF-8
    const auto eAcute = juce::String::charToString ((juce::juce_wchar) 0xe9);   // 2 bytes
    const auto grin = juce::String::charToString ((juce::juce_wchar) 0x1f600);  // 4 bytes
    const juce::String defaults ("REVERB 8x1/16 CLASSIC 140bpm");
    const juce::String riser (" riser REVERB 8x1-16 CLASSIC 140bpm");

    struct Case
    {
        juce::String sourceName, description, expected;
    };

    const Case cases[] = {
        { "vox take 3", defaults, "vox take 3" + riser },
        { "a:b?c", "DELAY 3x1/8d PHONE 120bpm", "abc riser DELAY 3x1-8d PHONE 120bpm" },
        { "q\"#@,;:<>*^|?\\/z", defaults, "qz" + riser },
        { juce::String::repeatedString ("x", 130), defaults, juce::String::repeatedString ("x", 120) },
        { "  padded  ", defaults, "padded  " + riser },
        { "vo\tx\n\r" + juce::String::charToString (1) + juce::String::charToString (0x7f)
              + juce::String::charToString (0x85),
          defaults, "vox" + riser },
        { "...hidden", defaults, "hidden" + riser },
        { ". . dots", defaults, "dots" + riser },
        { "take.2", defaults, "take.2" + riser },
        { "", defaults, riser.trim() },
        // At most 200 bytes, cut at a code point: 66 three-byte characters are 198 bytes.
        { juce::String::repeatedString (euro, 120), defaults, juce::String::repeatedString (euro, 66) },
        { "a" + juce::String::repeatedString (euro, 119), defaults, "a" + juce::String::repeatedString (euro, 66) },
        { juce::String::repeatedString (grin, 120), defaults, juce::String::repeatedString (grin, 50) },
        { juce::String::repeatedString (eAcute, 100), defaults, juce::String::repeatedString (eAcute, 100) },
        { juce::String::repeatedString (eAcute, 40), defaults, juce::String::repeatedString (eAcute, 40) + riser },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sourceName);
        const auto base = riserFileBase (c.sourceName, c.description);
        EXPECT_EQ (base, c.expected);
        EXPECT_LE (base.getNumBytesAsUTF8(), (size_t) 200);
        EXPECT_LE (base.length(), 120);
    }
}

// A name with control characters keeps 120 of its visible characters, as one without them does.
TEST (Export, FileBaseCountsOnlyTheCharactersItKeeps)
{
    // Cutting to 120 before removing the controls would keep 20 controls and 100 x's, which leaves
    // 100. Removing them first leaves 130 x's, cut to 120.
    const auto controls = juce::String::repeatedString (juce::String::charToString (1), 20);
    const auto name = juce::String::repeatedString ("x", 130);

    EXPECT_EQ (riserFileBase (controls + name, "REVERB 8x1/16 CLASSIC 140bpm"),
               juce::String::repeatedString ("x", 120));
}

TEST (Export, TagIsFourLowerCaseHexadecimalDigits)
{
    // Small values are padded with zeros, so 10 gives 000a and the tag part of a name has a fixed
    // width.
    const std::pair<int, const char*> cases[] = {
        { 0, "0000" }, { 10, "000a" }, { 255, "00ff" }, { 4096, "1000" }, { 0xbeef, "beef" }, { 65535, "ffff" },
    };

    for (const auto& [tag, expected] : cases)
        EXPECT_EQ (riserFileTag (tag), expected) << tag;
}

TEST (Export, NothingToExportCreatesNothing)
{
    Exporter e;
    EXPECT_EQ (e.processor.exportRiserFile(), juce::File());  // before the first render

    // A completed render is not enough to export: the generation rises to 1 here, but there is
    // still no riser to write.
    e.processor.timerCallback();  // the render of the empty source
    ASSERT_EQ (e.processor.result.renderGeneration, 1);
    EXPECT_EQ (e.processor.exportRiserFile(), juce::File());

    // A refused export must return before it creates folders, so not even the parent folders
    // appear.
    EXPECT_FALSE (e.home.caldervane().exists());
    EXPECT_FALSE (e.home.documents().exists());
}

TEST (Export, OneFilePerRenderForAsLongAsItExists)
{
    Exporter e;
    e.load ("word");

    const auto first = e.processor.exportRiserFile();
    ASSERT_TRUE (first.existsAsFile());
    // The render is unchanged and its file still exists, so the same path comes back and nothing
    // new is written.
    EXPECT_EQ (e.processor.exportRiserFile(), first);
    e.processor.timerCallback();  // nothing changed: no render, the same file
    EXPECT_EQ (e.processor.exportRiserFile(), first);
    EXPECT_EQ (e.home.exported().size(), 1);

    // The parameter change marks a render, and the tick performs it. The new result then gets its
    // own file beside the first.
    setParameter (e.processor, ParamIDs::count, 4.0f);
    e.processor.timerCallback();
    const auto second = e.processor.exportRiserFile();
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (second, first);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (e.home.exported().size(), 2);
    EXPECT_EQ (e.processor.exportRiserFile(), second);

    // Deleted: the same render is written again under a newly drawn name.
    ASSERT_TRUE (second.deleteFile());
    const auto before = juce::Time::getCurrentTime();
    const auto tag = nextTags (1)[0];
    const auto third = e.processor.exportRiserFile();
    const auto after = juce::Time::getCurrentTime();

    ASSERT_TRUE (third.existsAsFile());
    EXPECT_TRUE (third.getFileName() == e.expectedName (stampOf (before), tag)
                 || third.getFileName() == e.expectedName (stampOf (after), tag))
        << third.getFileName();
    // Two files again: the first and the third, as the second was deleted.
    EXPECT_EQ (e.home.exported().size(), 2);
    expectHoldsRiser (third, *e.processor.result.buffer, rate);
}

TEST (Export, TriesSixtyFourDrawnNames)
{
    // With 63 names taken the last draw can still succeed; with 64 every attempt meets an existing
    // file.
    for (const auto numTaken : { 63, 64 })
    {
        SCOPED_TRACE (numTaken);
        Exporter e;
        e.load ("word");
        ASSERT_TRUE (e.home.risers().createDirectory().wasOk());

        // The names of the next draws are taken, for this second and the next. Draws can repeat,
        // so the first free one among 64 is the 64th only when it differs from all before it.
        const auto now = juce::Time::getCurrentTime();
        const auto seed = juce::Random::getSystemRandom().getSeed();
        const auto tags = nextTags (64);
        juce::StringArray taken;

        // Repeated tags are stored once, so taken may hold fewer than numTaken entries, and the
        // file counts below use its real size.
        for (int i = 0; i < numTaken; ++i)
            taken.addIfNotAlreadyThere (tags[i]);

        // The clock may tick between this preparation and the export, so each tag is blocked under
        // both stamps. That makes 2 * taken.size() files.
        for (const auto& stamp : { stampOf (now), stampOf (now + juce::RelativeTime::seconds (1.0)) })
            for (const auto& tag : taken)
                ASSERT_TRUE (e.home.risers().getChildFile (e.expectedName (stamp, tag)).create().wasOk());

        // Stays empty when all 64 tags are taken, and also when 63 are taken but the last one
        // repeats an earlier tag. The export is expected to fail in both cases.
        juce::String freeTag;

        for (const auto& tag : tags)
        {
            if (! taken.contains (tag))
            {
                freeTag = tag;
                break;
            }
        }

        // Proves that nothing in the preparation drew from the shared generator; otherwise the
        // predicted tags would not be those of the export.
        ASSERT_EQ (juce::Random::getSystemRandom().getSeed(), seed);
        const auto file = e.processor.exportRiserFile();

        if (freeTag.isEmpty())
        {
            EXPECT_EQ (file, juce::File());
            // The count is unchanged, so giving up leaves no extra file behind.
            EXPECT_EQ (e.home.exported().size(), 2 * taken.size());
        }
        else
        {
            ASSERT_TRUE (file.existsAsFile());
            EXPECT_TRUE (file.getFileName().endsWith ("_" + freeTag + ".wav")) << file.getFileName();
            EXPECT_EQ (e.home.exported().size(), 2 * taken.size() + 1);
        }
    }
}

TEST (Export, BeforeTheNextRenderTheOldRiserIsWritten)
{
    Exporter e;
    e.load ("alpha");
    // Held separately so that the comparison is with the riser as it was before the second word
    // was loaded.
    const auto alphaRiser = e.processor.result.buffer;
    ASSERT_NE (alphaRiser, nullptr);

    e.load ("beta", 48000.0, false);  // the new word waits for the next tick
    const auto old = e.processor.exportRiserFile();

    ASSERT_TRUE (old.existsAsFile());
    EXPECT_TRUE (old.getFileName().startsWith ("alpha riser ")) << old.getFileName();
    // Samples and rate both belong to the old word: 44100 Hz, although the waiting word has 48000
    // Hz.
    expectHoldsRiser (old, *alphaRiser, rate);

    e.processor.timerCallback();
    const auto next = e.processor.exportRiserFile();
    ASSERT_TRUE (next.existsAsFile());
    EXPECT_TRUE (next.getFileName().startsWith ("beta riser ")) << next.getFileName();
    expectHoldsRiser (next, *e.processor.result.buffer, 48000.0);
}

TEST (Export, FailsWhenTheFolderCannotBeMade)
{
    Exporter e;
    e.load ("word");
    ASSERT_TRUE (e.home.documents().createDirectory().wasOk());
    // A plain file occupies the path where the export needs a folder, so the folder cannot be
    // created. The file must survive with its content.
    ASSERT_TRUE (e.home.caldervane().replaceWithText ("in the way"));

    EXPECT_EQ (e.processor.exportRiserFile(), juce::File());
    EXPECT_TRUE (e.home.caldervane().existsAsFile());
    EXPECT_EQ (e.home.caldervane().loadFileAsString(), "in the way");
}

TEST (Export, FailsWhenTheFolderIsReadOnly)
{
    // Permission bits do not stop root from writing, so the export would succeed and the test
    // would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";

    Exporter e;
    e.load ("word");
    ASSERT_TRUE (e.home.risers().createDirectory().wasOk());
    ASSERT_EQ (chmod (e.home.risers().getFullPathName().toRawUTF8(), 0555), 0);

    const auto file = e.processor.exportRiserFile();
    // Restored before any check, so that no early exit can leave a folder behind that cannot be
    // cleaned up.
    chmod (e.home.risers().getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (file, juce::File());
    EXPECT_EQ (e.home.exported().size(), 0);
}

TEST (Export, FailedWriteLeavesNoPartialFileAndKeepsTheLastExport)
{
    Exporter e;
    e.load ("word");
    const auto first = e.processor.exportRiserFile();
    ASSERT_TRUE (first.existsAsFile());
    const auto firstGeneration = e.processor.lastExportGeneration;

    setParameter (e.processor, ParamIDs::count, 12.0f);
    e.processor.timerCallback();
    ASSERT_GT (e.processor.result.length * 6, 100000);

    EXPECT_EQ (exportWithFileSizeLimit (e.processor, 40000), juce::File());
    EXPECT_EQ (e.home.exported().size(), 1);
    EXPECT_EQ (e.processor.lastExportFile, first);
    EXPECT_EQ (e.processor.lastExportGeneration, firstGeneration);

    // With room again the render is written.
    const auto second = e.processor.exportRiserFile();
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (second, first);
    expectHoldsRiser (second, *e.processor.result.buffer, rate);
}

// JUCE completes a WAV's header only as its writer closes, so a file cut short near its end could
// still name every frame: the export must fail wherever the disk fills up before the last byte,
// both for a riser that passes the stream's 32 KiB buffer and for one that fits inside it.
TEST (Export, FileCutShortAnywhereFailsAndKeepsTheLastExport)
{
    struct Riser
    {
        const char* label;
        double wordRate;
        float count;
        bool withinStreamBuffer;
    };

    struct Limit
    {
        const char* label;
        juce::int64 (*bytes) (juce::int64 fullSize);
    };

    const Riser risers[] = {
        { "long riser", rate, 12.0f, false },
        { "short riser", 8000.0, 1.0f, true },
    };

    const Limit limits[] = {
        { "inside the header", [] (juce::int64) -> juce::int64 { return 50; } },
        { "early", [] (juce::int64 fullSize) { return fullSize / 3; } },
        { "inside the last 32 KiB",
          [] (juce::int64 fullSize) { return fullSize - std::min<juce::int64> (20000, fullSize / 2); } },
        { "one frame short", [] (juce::int64 fullSize) { return fullSize - 6; } },
        { "one byte short", [] (juce::int64 fullSize) { return fullSize - 1; } },
        { "exactly the full size", [] (juce::int64 fullSize) { return fullSize; } },
    };

    for (const auto& r : risers)
    {
        for (const auto& l : limits)
        {
            SCOPED_TRACE (juce::String (r.label) + ", " + l.label);
            Exporter e;
            e.load ("word", r.wordRate, false);
            setParameter (e.processor, ParamIDs::count, r.count);
            e.processor.timerCallback();
            const auto first = e.processor.exportRiserFile();
            ASSERT_TRUE (first.existsAsFile());
            const auto firstGeneration = e.processor.lastExportGeneration;
            const auto fullSize = first.getSize();

            // The long one's last buffer lies well inside the file; the short one is all buffer.
            if (r.withinStreamBuffer)
                ASSERT_LT (fullSize, 32768);
            else
                ASSERT_GT (fullSize, 4 * 32768);

            // Another render of the same length, so that the first file's size is the full one.
            const auto length = e.processor.result.length;
            setParameter (e.processor, ParamIDs::level, -6.0f);
            e.processor.timerCallback();
            ASSERT_NE (e.processor.result.renderGeneration, firstGeneration);
            ASSERT_EQ (e.processor.result.length, length);

            const auto limit = l.bytes (fullSize);
            const auto file = exportWithFileSizeLimit (e.processor, (rlim_t) limit);

            if (limit < fullSize)
            {
                EXPECT_EQ (file, juce::File()) << file.getFullPathName();
                EXPECT_EQ (e.home.exported().size(), 1);
                EXPECT_EQ (e.processor.lastExportFile, first);
                EXPECT_EQ (e.processor.lastExportGeneration, firstGeneration);
            }
            else
            {
                ASSERT_TRUE (file.existsAsFile());
                EXPECT_NE (file, first);
                EXPECT_EQ (file.getSize(), fullSize);
                EXPECT_EQ (e.processor.lastExportFile, file);
                EXPECT_EQ (e.processor.lastExportGeneration, e.processor.result.renderGeneration);
                expectHoldsRiser (file, *e.processor.result.buffer, r.wordRate);
            }
        }
    }
}

// A WAV holds whole rates: a word at a fractional one is written at the nearest.
TEST (Export, FractionalWordRateIsWrittenAsTheNearestWholeRate)
{
    const std::pair<double, double> cases[] = {
        { 44100.0, 44100.0 }, { 44100.4, 44100.0 }, { 44100.5, 44100.0 },  // halves go to the even neighbour
        { 44100.6, 44101.0 }, { 47999.5, 48000.0 }, { 8000.5, 8000.0 },
    };

    for (const auto& [wordRate, wholeRate] : cases)
    {
        SCOPED_TRACE (wordRate);
        Exporter e;
        e.restoreAtRate (wordRate);
        ASSERT_EQ (e.processor.result.sampleRate, wordRate);

        expectHoldsRiser (e.processor.exportRiserFile(), *e.processor.result.buffer, wholeRate);
    }
}
