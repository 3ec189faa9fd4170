#include "SavedStateKeys.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace proctest;
namespace Keys = SavedStateKeys;

namespace
{
    constexpr double rate = 44100.0;

    // Two words that cannot be mistaken for each other: the embedded one and the one on disk.
    juce::AudioBuffer<float> alphaWord()
    {
        return burstWord (rate, 0.4, { 0.05, 0.2 });
    }
    juce::AudioBuffer<float> betaWord()
    {
        return burstWord (48000.0, 0.5, { 0.1 }, 2, 0.3f);
    }

    /** Writes the word to the file and makes it the processor's word, as a dropped file does. */
    bool loadWord (CaldervaneProcessor& processor, const juce::File& file, const juce::AudioBuffer<float>& word,
                   double sampleRate)
    {
        // The write comes first and a failed write skips the load, so a false result covers either
        // step. Callers assert it, since the checks after it mean nothing without a loaded word.
        return writeAudioFile (file, word, sampleRate) && processor.loadSourceFile (file, true);
    }

    /** A "SOURCE_AUDIO" child; a void var leaves its property out. */
    juce::ValueTree embeddedWord (const juce::MemoryBlock& flac, const juce::var& wordRate, const juce::var& gain = 1.0,
                                  const juce::var& name = "alpha")
    {
        juce::ValueTree embedded (Keys::sourceAudio);
        embedded.setProperty (Keys::flac, flac, nullptr);

        for (const auto& [property, value] :
             { std::pair { Keys::rate, wordRate }, { Keys::gain, gain }, { Keys::name, name } })
            if (! value.isVoid())
                embedded.setProperty (property, value, nullptr);

        return embedded;
    }

    /** The saved state of a fresh processor, with root properties set (void leaves one out) and
        children appended. */
    juce::ValueTree stateWith (const juce::var& sourcePath, const juce::var& start = {},
                               std::initializer_list<juce::ValueTree> children = {})
    {
        CaldervaneProcessor processor;
        auto tree = savedTree (processor);

        if (! sourcePath.isVoid())
            tree.setProperty (Keys::sourcePath, sourcePath, nullptr);

        if (! start.isVoid())
            tree.setProperty (Keys::wordStart, start, nullptr);

        for (const auto& child : children)
            tree.appendChild (child.createCopy(), nullptr);

        return tree;
    }

    juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& parameterID)
    {
        return tree.getChildWithProperty (Keys::parameterID, parameterID);
    }

    // Looks at direct children only, which is the level where embedded words are added.
    int childrenNamed (const juce::ValueTree& tree, const juce::Identifier& type)
    {
        auto count = 0;

        for (const auto& child : tree)
            count += child.hasType (type) ? 1 : 0;

        return count;
    }

    const juce::MemoryBlock& flacOf (const juce::ValueTree& embedded)
    {
        static const juce::MemoryBlock none;
        const auto* block = embedded[Keys::flac].getBinaryData();
        return block != nullptr ? *block : none;
    }

    /** Keeps the working folder at folder while it lives. */
    struct WorkingFolder
    {
        // The member initialiser of previous runs before this body, so the old folder is read
        // before the switch.
        explicit WorkingFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
        // Where a TempFolder is declared earlier in the same scope, this runs before that folder's
        // destructor, so the process has left the folder by then.
        ~WorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

        juce::File previous = juce::File::getCurrentWorkingDirectory();
    };

    // Joining makes the call complete on return and keeps the state block alive for as long as the
    // thread reads it. The word is still pending afterwards, because no message loop runs to
    // deliver the async update.
    void restoreOnAnotherThread (CaldervaneProcessor& processor, const juce::MemoryBlock& state)
    {
        std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        host.join();
    }
}  // namespace

TEST (SavedState, RoundTripIntoAFreshProcessor)
{
    struct Setting
    {
        const juce::String& id;
        float value;
    };

    // Away from every default; Word Length last, since a word start move derives it.
    const Setting settings[] = {
        { ParamIDs::mode, 1.0f },   { ParamIDs::count, 3.0f }, { ParamIDs::grid, 0.0f },
        { ParamIDs::dot, 1.0f },    { ParamIDs::trip, 0.0f },  { ParamIDs::character, 3.0f },
        { ParamIDs::swell, 0.25f }, { ParamIDs::tone, -0.4f }, { ParamIDs::width, 1.5f },
        { ParamIDs::drive, 0.3f },  { ParamIDs::word, 1.0f },  { ParamIDs::level, -6.5f },
        { ParamIDs::bpm, 97.5f },   { ParamIDs::sync, 0.0f },  { ParamIDs::wordLen, 777.0f },
    };

    TempFolder folder;
    const auto file = folder.file ("hello.wav");
    const auto word = betaWord();

    CaldervaneProcessor processor;
    ASSERT_TRUE (loadWord (processor, file, word, 48000.0));
    processor.setWordStart (3210, false);

    for (const auto& setting : settings)
        setParameter (processor, setting.id, setting.value);

    // The word comes from the embedded stream only.
    const auto state = savedState (processor);
    ASSERT_TRUE (file.deleteFile());

    CaldervaneProcessor restored;
    ChangeCounter changes (restored);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    // The values as the parameters hold them: snapped to their steps in float.
    for (const auto& setting : settings)
    {
        EXPECT_EQ (rawValue (restored, setting.id), rawValue (processor, setting.id)) << setting.id;
        EXPECT_NEAR (rawValue (restored, setting.id), setting.value, 1.0e-6f) << setting.id;
    }

    EXPECT_LE (maxDifference (restored.source, word), lsb24);
    EXPECT_EQ (restored.sourceSampleRate, 48000.0);
    EXPECT_EQ (restored.sourceName, "hello");
    EXPECT_EQ (restored.wordStart, 3210);
    EXPECT_EQ ((int) restored.apvts.state[Keys::wordStart], 3210);
    EXPECT_EQ (restored.apvts.state[Keys::sourcePath].toString(), file.getFullPathName());
    EXPECT_FALSE (restored.onsets.empty());
    EXPECT_TRUE (restored.needsRender.load());
    EXPECT_EQ (changes.delivered(), 1);
}

TEST (SavedState, StateWithoutAWordKeepsTheCurrentWord)
{
    // Saved before any word arrived: nothing of a word in it.
    CaldervaneProcessor empty;
    setParameter (empty, ParamIDs::mode, (float) RiserMode::delay);
    const auto wordless = savedTree (empty);
    ASSERT_FALSE (wordless.getChildWithName (Keys::sourceAudio).isValid());
    ASSERT_FALSE (wordless.hasProperty (Keys::sourcePath));
    ASSERT_FALSE (wordless.hasProperty (Keys::wordStart));

    auto startOnly = wordless.createCopy();
    startOnly.setProperty (Keys::wordStart, 77, nullptr);

    // An embedded word without a usable rate names no word either.
    auto unusableWord = startOnly.createCopy();
    unusableWord.appendChild (embeddedWord (flacStream (alphaWord()), 0.0), nullptr);

    struct Case
    {
        const char* label;
        juce::ValueTree state;
    };

    const Case cases[] = {
        { "saved before any word", wordless },
        { "word start only", startOnly },
        { "unusable embedded word", unusableWord },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TempFolder folder;
        const auto file = folder.file ("current.wav");

        CaldervaneProcessor processor;
        ASSERT_TRUE (loadWord (processor, file, alphaWord(), rate));
        processor.setWordStart (2000, false);
        const auto current = processor.source;
        const auto currentFlac = processor.storedFlac;

        ChangeCounter changes (processor);
        const auto announced = changes.delivered();
        restoreState (processor, c.state);

        EXPECT_EQ (rawValue (processor, ParamIDs::mode), 1.0f);
        EXPECT_EQ (maxDifference (processor.source, current), 0.0f);
        EXPECT_EQ (processor.sourceName, "current");
        EXPECT_EQ (processor.wordStart, 2000);
        EXPECT_EQ (processor.apvts.state[Keys::sourcePath].toString(), file.getFullPathName());
        EXPECT_EQ ((int) processor.apvts.state[Keys::wordStart], 2000);
        EXPECT_EQ (childrenNamed (processor.apvts.state, Keys::sourceAudio), 0);
        EXPECT_EQ (changes.delivered(), announced);  // no word came back, so nothing to announce

        const auto saved = savedTree (processor);
        EXPECT_EQ (saved[Keys::sourcePath].toString(), file.getFullPathName());
        EXPECT_EQ ((int) saved[Keys::wordStart], 2000);
        EXPECT_EQ (saved.getChildWithName (Keys::sourceAudio)[Keys::name].toString(), "current");
        EXPECT_EQ (flacOf (saved.getChildWithName (Keys::sourceAudio)), currentFlac);
    }
}

TEST (SavedState, AnyFiniteGainAboveOneIsAppliedOnRestore)
{
    // Whole 24-bit steps survive the stream exactly, so the restored samples show the gain exactly.
    const auto quiet = makeSignal (2, (int) (rate * 0.3),
                                   [] (int channel, int i)
                                   { return (float) ((i * (channel == 0 ? 7 : 5)) % 17 - 8) * lsb24; });
    const auto flac = flacStream (quiet);

    struct Case
    {
        const char* label;
        juce::var gain;
        float applied;
    };

    const Case cases[] = {
        { "1.5", 1.5, 1.5f },
        { "a million", 1.0e6, 1.0e6f },
        { "two million", 2.0e6, 2.0e6f },
        { "1", 1.0, 1.0f },
        { "0", 0.0, 1.0f },
        { "negative", -2.0, 1.0f },
        { "not a number", notANumber, 1.0f },
        { "infinite", infinity, 1.0f },
        { "negative infinite", -infinity, 1.0f },
        { "beyond float", 1.0e300, 1.0f },  // no float value to apply
        { "absent", {}, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        CaldervaneProcessor processor;
        restoreState (processor, stateWith ({}, {}, { embeddedWord (flac, rate, c.gain) }));

        ASSERT_EQ (processor.source.getNumSamples(), quiet.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < quiet.getNumSamples(); ++i)
            {
                const auto expected = quiet.getSample (channel, i) * c.applied;
                ASSERT_NEAR (processor.source.getSample (channel, i), expected, std::abs (expected) * 1.0e-6f) << i;
            }
        }
    }
}

TEST (SavedState, EmbeddedWordWinsOverItsPath)
{
    TempFolder folder;
    const auto other = folder.file ("beta.wav");
    ASSERT_TRUE (writeAudioFile (other, betaWord(), 48000.0));

    CaldervaneProcessor processor;
    const auto state = stateWith (other.getFullPathName(), {}, { embeddedWord (flacStream (alphaWord()), rate) });
    restoreState (processor, state);

    EXPECT_LE (maxDifference (processor.source, alphaWord()), lsb24);
    EXPECT_EQ (processor.sourceSampleRate, rate);
    EXPECT_EQ (processor.sourceName, "alpha");
    EXPECT_EQ (processor.apvts.state[Keys::sourcePath].toString(), other.getFullPathName());
    EXPECT_EQ (savedTree (processor)[Keys::sourcePath].toString(), other.getFullPathName());
}

// Pins the size limit at its edge: a block of exactly maxStoredFlacBytes is used, one byte more
// sends the restore to the path.
TEST (SavedState, FlacBlockOverTheLimitFallsBackToThePath)
{
    struct Case
    {
        size_t size;
        bool embedded;
    };

    const Case cases[] = {
        { CaldervaneProcessor::maxStoredFlacBytes, true },
        { CaldervaneProcessor::maxStoredFlacBytes + 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((juce::int64) c.size);
        TempFolder folder;
        const auto other = folder.file ("beta.wav");
        ASSERT_TRUE (writeAudioFile (other, betaWord(), 48000.0));

        // A readable stream with zeros after it: only its size can make it unusable.
        auto flac = flacStream (alphaWord());
        // Guards the padding below: if the limit were smaller than the stream, setSize would cut
        // it and the first case would fail for another reason.
        ASSERT_LT (flac.getSize(), c.size);
        flac.setSize (c.size, true);

        CaldervaneProcessor processor;
        restoreState (processor, stateWith (other.getFullPathName(), {}, { embeddedWord (flac, rate) }));

        EXPECT_EQ (processor.sourceName, c.embedded ? "alpha" : "beta");
        EXPECT_EQ (processor.sourceSampleRate, c.embedded ? rate : 48000.0);
        EXPECT_LE (maxDifference (processor.source, c.embedded ? alphaWord() : betaWord()), lsb24);
    }
}

TEST (SavedState, EmbeddedWordWithoutANameIsTheRestoredWord)
{
    struct Case
    {
        juce::var name;
        const char* expected;
    };

    const Case cases[] = {
        { "", "restored word" },
        { {}, "restored word" },
        { "spoken", "spoken" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        CaldervaneProcessor processor;
        restoreState (processor, stateWith ({}, {}, { embeddedWord (flacStream (alphaWord()), rate, 1.0, c.name) }));

        EXPECT_EQ (processor.sourceName, c.expected);
        EXPECT_EQ (savedTree (processor).getChildWithName (Keys::sourceAudio)[Keys::name].toString(), c.expected);
    }
}

TEST (SavedState, WordStartIsClampedIntoTheWordOrTakenFromItsFirstOnset)
{
    const auto word = alphaWord();
    const auto length = word.getNumSamples();
    const auto silence = makeSignal (2, length, [] (int, int) { return 0.0f; });

    enum class Expected
    {
        saved,
        zero,
        lastSample,
        firstOnset
    };

    struct Case
    {
        const char* label;
        juce::var start;
        const juce::AudioBuffer<float>& word;
        Expected expected;
    };

    const Case cases[] = {
        { "inside", 1000, word, Expected::saved },
        { "last sample", length - 1, word, Expected::lastSample },
        { "beyond the end", length + 500, word, Expected::lastSample },
        { "far beyond int", 1.0e12, word, Expected::lastSample },
        { "negative", -5, word, Expected::zero },
        { "absent", {}, word, Expected::firstOnset },
        { "not a number", notANumber, word, Expected::firstOnset },
        { "absent, no onsets", {}, silence, Expected::zero },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto state = stateWith ({}, c.start, { embeddedWord (flacStream (c.word), rate) });
        paramChild (state, ParamIDs::wordLen).setProperty (Keys::parameterValue, 512.0, nullptr);

        CaldervaneProcessor processor;
        restoreState (processor, state);
        ASSERT_EQ (processor.source.getNumSamples(), length);

        EXPECT_EQ (processor.onsets.empty(), &c.word == &silence);
        auto expected = 1000;

        if (c.expected == Expected::zero)
        {
            expected = 0;
        }
        else if (c.expected == Expected::lastSample)
        {
            expected = length - 1;
        }
        else if (c.expected == Expected::firstOnset)
        {
            ASSERT_FALSE (processor.onsets.empty());
            expected = processor.onsets.front().position;
            EXPECT_GT (expected, 0);
        }

        EXPECT_EQ (processor.wordStart, expected);
        EXPECT_EQ ((int) processor.apvts.state[Keys::wordStart], expected);
        EXPECT_EQ (rawValue (processor, ParamIDs::wordLen), 512.0f);  // saved, not derived again
    }
}

// The usable range is 8000 to 384000 with both ends included. An embedded word whose rate lies
// outside it, or is no finite number, is passed over although its stream is readable.
TEST (SavedState, EmbeddedRateOutsideTheUsableRangeFallsBackToThePath)
{
    struct Case
    {
        const char* label;
        juce::var wordRate;
        bool embedded;
    };

    // The rate is compared as it stands: 7999.99 is not rounded up to 8000, and 384000.5 is not
    // cut down to 384000.
    const Case cases[] = {
        { "8000", 8000.0, true },
        { "44100.5", 44100.5, true },
        { "384000", 384000.0, true },
        { "just under 8000", 7999.99, false },
        { "just over 384000", 384000.5, false },
        { "0", 0.0, false },
        { "negative", -44100.0, false },
        { "not a number", notANumber, false },
        { "infinite", infinity, false },
        { "absent", {}, false },
    };

    TempFolder folder;
    const auto other = folder.file ("beta.wav");
    ASSERT_TRUE (writeAudioFile (other, betaWord(), 48000.0));
    const auto flac = flacStream (alphaWord());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        CaldervaneProcessor processor;
        restoreState (processor, stateWith (other.getFullPathName(), {}, { embeddedWord (flac, c.wordRate) }));

        EXPECT_EQ (processor.sourceName, c.embedded ? "alpha" : "beta");
        // Exact equality, so the 44100.5 row also shows that a fractional rate is not rounded to a
        // whole number.
        EXPECT_EQ (processor.sourceSampleRate, c.embedded ? (double) c.wordRate : 48000.0);
        EXPECT_LE (maxDifference (processor.source, c.embedded ? alphaWord() : betaWord()), lsb24);
    }
}

// One stream restored under three rates gives three lengths, because the ten-second limit is
// worked out from the rate.
TEST (SavedState, LongFlacStreamIsCutToTenSecondsAndOneSample)
{
    // The rate that the state names counts, not the one in the stream's header.
    const auto streamLength = 80010;
    // The resize below keeps the content and fixes the length at 80010 samples, nine more than the
    // limit of 80001 at a rate of 8000.
    auto longWord = burstWord (8000.0, 10.1, { 0.1, 9.0 });
    longWord.setSize (2, streamLength, true);
    const auto flac = flacStream (longWord, 8000.0);
    // Proves that the stream itself is complete, so a shorter word can only come from the restore.
    ASSERT_EQ (readFlac (flac).getNumSamples(), streamLength);

    struct Case
    {
        double wordRate;
        int expectedLength;
    };

    // The limit is ten times the rate, truncated, plus one: 8000 gives 80001. At 8001 it is 80011,
    // more than the stream has, so all 80010 samples stay and nothing is padded.
    const Case cases[] = {
        { 8000.0, 80001 },
        { 8000.55, 80006 },  // 80005.5 truncated, plus one
        { 8001.0, streamLength },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wordRate);
        CaldervaneProcessor processor;
        restoreState (processor, stateWith ({}, {}, { embeddedWord (flac, c.wordRate) }));
        EXPECT_EQ (processor.source.getNumSamples(), c.expectedLength);
        EXPECT_EQ (processor.sourceSampleRate, c.wordRate);
    }
}

TEST (SavedState, RestoreFromAnotherThreadBringsTheWordOnTheMessageThread)
{
    TempFolder folder;
    const auto alphaState = stateBytes (stateWith ({}, {}, { embeddedWord (flacStream (alphaWord()), rate) }));
    auto betaTree = stateWith ({}, {}, { embeddedWord (flacStream (betaWord(), 48000.0), 48000.0, 1.0, "beta") });
    paramChild (betaTree, ParamIDs::count).setProperty (Keys::parameterValue, 5.0, nullptr);
    const auto betaState = stateBytes (betaTree);

    // One restore: the parameters at once, the word only when the async update runs.
    {
        CaldervaneProcessor processor;
        ASSERT_TRUE (loadWord (processor, folder.file ("current.wav"), burstWord (rate, 0.3, { 0.1 }), rate));
        const auto current = processor.source;

        restoreOnAnotherThread (processor, betaState);
        EXPECT_EQ (rawValue (processor, ParamIDs::count), 5.0f);
        EXPECT_EQ (processor.sourceName, "current");
        EXPECT_EQ (maxDifference (processor.source, current), 0.0f);

        processor.handleUpdateNowIfNeeded();
        EXPECT_EQ (processor.sourceName, "beta");
        EXPECT_LE (maxDifference (processor.source, betaWord()), lsb24);
    }

    // Two in a row: only the second word comes back.
    {
        CaldervaneProcessor processor;
        restoreOnAnotherThread (processor, alphaState);
        restoreOnAnotherThread (processor, betaState);
        EXPECT_EQ (processor.source.getNumSamples(), 0);

        processor.handleUpdateNowIfNeeded();
        EXPECT_EQ (processor.sourceName, "beta");
        EXPECT_EQ (processor.sourceSampleRate, 48000.0);
        EXPECT_LE (maxDifference (processor.source, betaWord()), lsb24);
    }
}

TEST (SavedState, SaveBeforeTheDeferredRestoreHoldsTheLoadedWord)
{
    TempFolder folder;
    const auto loadedFile = folder.file ("loaded.wav");

    CaldervaneProcessor saver;
    ASSERT_TRUE (loadWord (saver, loadedFile, betaWord(), 48000.0));
    saver.setWordStart (1234, false);
    const auto withWord = savedTree (saver);
    const auto loadedFlac = flacOf (withWord.getChildWithName (Keys::sourceAudio));
    ASSERT_FALSE (loadedFlac.isEmpty());

    auto pathOnly = withWord.createCopy();
    pathOnly.removeChild (pathOnly.getChildWithName (Keys::sourceAudio), nullptr);

    struct Case
    {
        const char* label;
        juce::ValueTree state;
        bool embedded;
    };

    const Case cases[] = {
        { "embedded word", withWord, true },
        { "path only", pathOnly, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        CaldervaneProcessor processor;
        ASSERT_TRUE (loadWord (processor, folder.file ("current.wav"), alphaWord(), rate));
        ASSERT_FALSE (processor.storedFlac.isEmpty());

        restoreOnAnotherThread (processor, stateBytes (c.state));
        ASSERT_EQ (processor.sourceName, "current");

        const auto between = savedTree (processor);
        const auto embedded = between.getChildWithName (Keys::sourceAudio);
        EXPECT_EQ (between[Keys::sourcePath].toString(), loadedFile.getFullPathName());
        EXPECT_EQ ((int) between[Keys::wordStart], 1234);
        EXPECT_EQ (embedded.isValid(), c.embedded);

        if (c.embedded)
        {
            EXPECT_EQ (flacOf (embedded), loadedFlac);
            EXPECT_EQ ((double) embedded[Keys::rate], 48000.0);
            EXPECT_EQ ((double) embedded[Keys::gain], 1.0);
            EXPECT_EQ (embedded[Keys::name].toString(), "loaded");
        }

        // Moving the word on screen meanwhile leaves the loaded state's start alone.
        processor.setWordStart (500, false);
        EXPECT_EQ ((int) savedTree (processor)[Keys::wordStart], 1234);

        // Once the word is back, the save embeds it whichever way it came.
        processor.handleUpdateNowIfNeeded();
        EXPECT_LE (maxDifference (processor.source, betaWord()), lsb24);
        EXPECT_EQ (processor.wordStart, 1234);

        const auto after = savedTree (processor);
        EXPECT_EQ (after.getChildWithName (Keys::sourceAudio)[Keys::name].toString(), "loaded");
        EXPECT_EQ (after[Keys::sourcePath].toString(), loadedFile.getFullPathName());
        EXPECT_EQ ((int) after[Keys::wordStart], 1234);
    }

    // A word dropped in before the restore runs is saved whole, and then gives way whole to the restored one.
    CaldervaneProcessor processor;
    restoreOnAnotherThread (processor, stateBytes (withWord));
    const auto dropped = folder.file ("dropped.wav");
    ASSERT_TRUE (loadWord (processor, dropped, alphaWord(), rate));

    const auto between = savedTree (processor);
    EXPECT_EQ (between.getChildWithName (Keys::sourceAudio)[Keys::name].toString(), "dropped");
    EXPECT_EQ (between[Keys::sourcePath].toString(), dropped.getFullPathName());
    EXPECT_EQ ((int) between[Keys::wordStart], processor.wordStart);

    processor.handleUpdateNowIfNeeded();
    const auto after = savedTree (processor);
    EXPECT_EQ (after.getChildWithName (Keys::sourceAudio)[Keys::name].toString(), "loaded");
    EXPECT_EQ (after[Keys::sourcePath].toString(), loadedFile.getFullPathName());
    EXPECT_EQ ((int) after[Keys::wordStart], 1234);
}

TEST (SavedState, EverySourceAudioChildLeavesTheParameterTree)
{
    auto state = stateWith ({}, {}, { embeddedWord (flacStream (betaWord(), 48000.0), 48000.0, 1.0, "beta") });
    state.addChild (embeddedWord (flacStream (alphaWord()), rate), 0, nullptr);  // the first, before the PARAMs
    ASSERT_EQ (childrenNamed (state, Keys::sourceAudio), 2);

    CaldervaneProcessor processor;
    restoreOnAnotherThread (processor, stateBytes (state));
    EXPECT_EQ (childrenNamed (processor.apvts.state, Keys::sourceAudio), 0);
    EXPECT_EQ (childrenNamed (savedTree (processor), Keys::sourceAudio), 1);

    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.sourceName, "alpha");
    EXPECT_LE (maxDifference (processor.source, alphaWord()), lsb24);
    EXPECT_EQ (childrenNamed (processor.apvts.state, Keys::sourceAudio), 0);

    const auto saved = savedTree (processor);
    ASSERT_EQ (childrenNamed (saved, Keys::sourceAudio), 1);
    EXPECT_EQ (saved.getChildWithName (Keys::sourceAudio)[Keys::name].toString(), "alpha");
    EXPECT_LE (maxDifference (readFlac (flacOf (saved.getChildWithName (Keys::sourceAudio))), alphaWord()), lsb24);
}

TEST (SavedState, ForeignRootTypeIsLoadedAndSavedAsOurOwn)
{
    const auto ours = stateWith ({}, {});
    juce::ValueTree foreign ("SOMETHING");
    foreign.copyPropertiesAndChildrenFrom (ours, nullptr);
    paramChild (foreign, ParamIDs::grid).setProperty (Keys::parameterValue, 3.0, nullptr);
    paramChild (foreign, ParamIDs::tone).setProperty (Keys::parameterValue, 0.5, nullptr);

    CaldervaneProcessor processor;
    restoreState (processor, foreign);

    EXPECT_EQ (rawValue (processor, ParamIDs::grid), 3.0f);
    EXPECT_EQ (rawValue (processor, ParamIDs::tone), 0.5f);
    EXPECT_EQ (processor.apvts.state.getType(), CaldervaneProcessor::stateType);
    EXPECT_EQ (savedTree (processor).getType().toString(), "CALDERVANE");
}

TEST (SavedState, KeysAreTheNamesOfTheSavedTree)
{
    // Hosts keep these names in their projects: a key renamed here would orphan every saved one.
    const std::pair<juce::Identifier, const char*> keys[] = {
        { Keys::stateType, "CALDERVANE" },
        { Keys::parameter, "PARAM" },
        { Keys::parameterID, "id" },
        { Keys::parameterValue, "value" },
        { Keys::sourcePath, "sourcePath" },
        { Keys::wordStart, "wordStart" },
        { Keys::sourceAudio, "SOURCE_AUDIO" },
        { Keys::flac, "flac" },
        { Keys::rate, "rate" },
        { Keys::gain, "gain" },
        { Keys::name, "name" },
    };

    for (const auto& [key, text] : keys)
        EXPECT_EQ (key.toString(), text);

    // JUCE names the parameters' children and their properties: the reader must use the names it writes.
    CaldervaneProcessor processor;
    const auto saved = savedTree (processor);
    ASSERT_EQ (saved.getNumChildren(), ParamIDs::all.size());

    for (const auto& child : saved)
    {
        EXPECT_EQ (child.getType(), Keys::parameter);
        const auto id = child[Keys::parameterID].toString();
        EXPECT_TRUE (ParamIDs::all.contains (id)) << id;
        EXPECT_TRUE (child.hasProperty (Keys::parameterValue)) << id;
    }
}

TEST (SavedState, PathFromAStateIsOpenedOnlyWhenItNamesARegularAudioFile)
{
    struct Case
    {
        const char* label;
        std::function<juce::String (const TempFolder&)> makePath;  // the path the state names
        bool opens;
    };

    const Case cases[] = {
        { "absolute path to a file", [] (const TempFolder& f) { return f.file ("other.wav").getFullPathName(); },
          true },
        { "relative path", [] (const TempFolder&) { return juce::String ("other.wav"); }, false },
        { "home-relative path",
          [] (const TempFolder& f)
          {
              f.file ("other.wav").copyFileTo (juce::File ("~/other.wav"));
              return juce::String ("~/other.wav");
          },
          false },
        { "missing file", [] (const TempFolder& f) { return f.file ("missing.wav").getFullPathName(); }, false },
        { "folder",
          [] (const TempFolder& f)
          {
              f.file ("folder.wav").createDirectory();
              return f.file ("folder.wav").getFullPathName();
          },
          false },
        { "FIFO",
          [] (const TempFolder& f)
          {
              ::mkfifo (f.file ("pipe.wav").getFullPathName().toRawUTF8(), 0600);
              return f.file ("pipe.wav").getFullPathName();
          },
          false },
        { "not an audio extension",
          [] (const TempFolder& f)
          {
              f.file ("other.wav").copyFileTo (f.file ("other.txt"));
              return f.file ("other.txt").getFullPathName();
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TempFolder folder;
        const WorkingFolder workingFolder (folder.folder);
        ASSERT_TRUE (writeAudioFile (folder.file ("other.wav"), betaWord(), 48000.0));

        CaldervaneProcessor processor;
        ASSERT_TRUE (loadWord (processor, folder.file ("current.wav"), alphaWord(), rate));
        const auto current = processor.source;

        const auto path = c.makePath (folder);
        const auto state = stateWith (path);
        EXPECT_TRUE (
            returnsPromptly (juce::File (folder.folder.getChildFile (path)), [&] { restoreState (processor, state); }));

        EXPECT_EQ (processor.sourceName, c.opens ? "other" : "current");
        EXPECT_LE (maxDifference (processor.source, c.opens ? betaWord() : current), c.opens ? lsb24 : 0.0f);

        // A path that is not opened leaves the word on screen, and a save names that word's file.
        const auto savedPath = c.opens ? path : folder.file ("current.wav").getFullPathName();
        EXPECT_EQ (processor.apvts.state[Keys::sourcePath].toString(), savedPath);
        EXPECT_EQ (savedTree (processor)[Keys::sourcePath].toString(), savedPath);

        juce::File ("~/other.wav").deleteFile();
    }
}

TEST (SavedState, NonFiniteParameterValuesTakeTheirDefaults)
{
    // Each parameter starts away from its default, so that a kept value cannot pass for one.
    struct Case
    {
        const juce::String& id;
        float current;
        double saved;
        float expected;
    };

    const Case cases[] = {
        { ParamIDs::swell, 0.9f, notANumber, 0.5f },   { ParamIDs::bpm, 90.0f, infinity, 140.0f },
        { ParamIDs::level, -12.0f, -infinity, -1.0f }, { ParamIDs::width, 0.2f, 1.0e39, 1.0f },  // beyond float
        { ParamIDs::tone, -1.0f, 0.25, 0.25f },
    };

    auto state = stateWith ({});
    CaldervaneProcessor processor;

    for (const auto& c : cases)
    {
        paramChild (state, c.id).setProperty (Keys::parameterValue, c.saved, nullptr);
        setParameter (processor, c.id, c.current);
    }

    restoreState (processor, state);
    const auto saved = savedTree (processor);

    for (const auto& c : cases)
    {
        EXPECT_EQ (rawValue (processor, c.id), c.expected) << c.id;
        EXPECT_EQ ((double) paramChild (saved, c.id)[Keys::parameterValue], (double) c.expected) << c.id;
    }
}

TEST (SavedState, CapturedWordIsSavedWithoutAPath)
{
    constexpr double hostRate = 48000.0;
    TempFolder folder;

    CaldervaneProcessor processor;
    processor.prepareToPlay (hostRate, 512);
    ASSERT_TRUE (loadWord (processor, folder.file ("earlier.wav"), alphaWord(), rate));
    ASSERT_TRUE (savedTree (processor).hasProperty (Keys::sourcePath));

    // A burst after some silence, then a pause long enough to end the capture.
    processor.setArmed (true);
    runInBlocks (processor, burstWord (hostRate, 1.0, { 0.05 }), 512);
    ASSERT_EQ (processor.captureState.load(), CaptureState::captured);
    processor.timerCallback();
    ASSERT_TRUE (processor.sourceName.startsWith ("capture "));

    const auto saved = savedTree (processor);
    const auto embedded = saved.getChildWithName (Keys::sourceAudio);
    EXPECT_FALSE (saved.hasProperty (Keys::sourcePath));
    EXPECT_EQ ((int) saved[Keys::wordStart], processor.wordStart);
    const auto name = embedded[Keys::name].toString();
    EXPECT_TRUE (name.matchesWildcard ("capture ??.??.??", false)) << name;
    EXPECT_TRUE (name.substring (8).removeCharacters (".").containsOnly ("0123456789")) << name;
    EXPECT_EQ ((double) embedded[Keys::rate], hostRate);

    CaldervaneProcessor restored;
    restoreState (restored, saved);
    EXPECT_EQ (restored.sourceName, processor.sourceName);
    EXPECT_EQ (restored.sourceSampleRate, hostRate);
    EXPECT_EQ (restored.wordStart, processor.wordStart);
    EXPECT_LE (maxDifference (restored.source, processor.source), lsb24);
    EXPECT_FALSE (restored.apvts.state.hasProperty (Keys::sourcePath));
}

namespace
{
    /** Expects the next save to describe the word on screen: its stream, its name, its file (void for
        none) and its word start. */
    void expectSaveHoldsTheWordOnScreen (CaldervaneProcessor& processor, const juce::MemoryBlock& flac,
                                         const juce::var& sourcePath)
    {
        const auto saved = savedTree (processor);
        const auto embedded = saved.getChildWithName (Keys::sourceAudio);

        EXPECT_EQ (embedded[Keys::name].toString(), processor.sourceName);
        EXPECT_TRUE (flacOf (embedded) == flac);
        EXPECT_EQ (saved.hasProperty (Keys::sourcePath), ! sourcePath.isVoid());
        EXPECT_EQ (saved[Keys::sourcePath].toString(), sourcePath.toString());
        EXPECT_EQ (saved[Keys::wordStart], juce::var (processor.wordStart));
    }

    /** Records a burst from the passing audio, as CAPTURE does, and takes it as the word. */
    void captureWord (CaldervaneProcessor& processor, float amplitude = 0.5f)
    {
        constexpr double hostRate = 48000.0;
        processor.prepareToPlay (hostRate, 512);
        processor.setArmed (true);
        runInBlocks (processor, burstWord (hostRate, 1.0, { 0.05 }, 2, amplitude), 512);
        ASSERT_EQ (processor.captureState.load(), CaptureState::captured);
        processor.timerCallback();
        ASSERT_TRUE (processor.sourceName.startsWith ("capture "));
    }

    /** The bytes of a save's embedded word, as the host keeps them. */
    juce::MemoryBlock embeddedBytes (CaldervaneProcessor& processor)
    {
        return stateBytes (savedTree (processor).getChildWithName (Keys::sourceAudio));
    }
}  // namespace

TEST (SavedState, WordlessStateAfterAnotherLoadSavesTheWordOnScreen)
{
    TempFolder folder;
    CaldervaneProcessor saver;
    ASSERT_TRUE (loadWord (saver, folder.file ("loaded.wav"), betaWord(), 48000.0));
    saver.setWordStart (1234, false);
    const auto withWord = savedState (saver);

    CaldervaneProcessor empty;
    setParameter (empty, ParamIDs::mode, (float) RiserMode::delay);
    const auto wordless = savedState (empty);

    // The host loads both on its own thread before the message thread restores either.
    {
        const auto current = folder.file ("current.wav");
        CaldervaneProcessor processor;
        ASSERT_TRUE (loadWord (processor, current, alphaWord(), rate));
        processor.setWordStart (2000, false);
        const auto currentFlac = processor.storedFlac;

        restoreOnAnotherThread (processor, withWord);
        restoreOnAnotherThread (processor, wordless);
        expectSaveHoldsTheWordOnScreen (processor, currentFlac, current.getFullPathName());

        processor.handleUpdateNowIfNeeded();
        EXPECT_EQ (processor.sourceName, "current");
        EXPECT_EQ (processor.wordStart, 2000);
        EXPECT_EQ (rawValue (processor, ParamIDs::mode), 1.0f);
        expectSaveHoldsTheWordOnScreen (processor, currentFlac, current.getFullPathName());

        processor.setWordStart (3000, false);
        expectSaveHoldsTheWordOnScreen (processor, currentFlac, current.getFullPathName());
    }

    // With nothing on screen the save holds no word at all.
    {
        CaldervaneProcessor processor;
        restoreOnAnotherThread (processor, withWord);
        restoreOnAnotherThread (processor, wordless);
        processor.handleUpdateNowIfNeeded();

        const auto saved = savedTree (processor);
        EXPECT_EQ (processor.source.getNumSamples(), 0);
        EXPECT_FALSE (saved.getChildWithName (Keys::sourceAudio).isValid());
        EXPECT_FALSE (saved.hasProperty (Keys::sourcePath));
        EXPECT_FALSE (saved.hasProperty (Keys::wordStart));
    }
}

TEST (SavedState, StateWhoseFileIsGoneKeepsTheWordOnScreenInTheSave)
{
    TempFolder folder;
    const auto gone = folder.file ("gone.wav");
    const auto deadPathState = stateBytes (stateWith (gone.getFullPathName(), 99));
    const auto fileWord = folder.file ("current.wav");

    struct Case
    {
        const char* label;
        bool captured;  // else loaded from fileWord
        bool fromHostThread;
    };

    const Case cases[] = {
        { "file word, load on the message thread", false, false },
        { "file word, load on a host thread", false, true },
        { "captured word, load on the message thread", true, false },
        { "captured word, load on a host thread", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        CaldervaneProcessor processor;

        if (c.captured)
            captureWord (processor);
        else
            ASSERT_TRUE (loadWord (processor, fileWord, alphaWord(), rate));

        const auto path = c.captured ? juce::var() : juce::var (fileWord.getFullPathName());
        const auto current = processor.source;
        const auto currentFlac = processor.storedFlac;
        ASSERT_FALSE (currentFlac.isEmpty());

        if (c.fromHostThread)
        {
            restoreOnAnotherThread (processor, deadPathState);
            processor.handleUpdateNowIfNeeded();
        }
        else
        {
            processor.setStateInformation (deadPathState.getData(), (int) deadPathState.getSize());
        }

        EXPECT_EQ (maxDifference (processor.source, current), 0.0f);
        expectSaveHoldsTheWordOnScreen (processor, currentFlac, path);

        // Moves of the word start are saved again, and the save brings the word back.
        processor.setWordStart (processor.wordStart + 700, false);
        expectSaveHoldsTheWordOnScreen (processor, currentFlac, path);

        CaldervaneProcessor reopened;
        restoreState (reopened, savedTree (processor));
        EXPECT_EQ (reopened.sourceName, processor.sourceName);
        EXPECT_EQ (reopened.wordStart, processor.wordStart);
        EXPECT_LE (maxDifference (reopened.source, current), lsb24);
    }

    // With nothing on screen the project keeps naming its file, which may come back.
    CaldervaneProcessor processor;
    processor.setStateInformation (deadPathState.getData(), (int) deadPathState.getSize());
    const auto saved = savedTree (processor);
    EXPECT_FALSE (saved.getChildWithName (Keys::sourceAudio).isValid());
    EXPECT_EQ (saved[Keys::sourcePath].toString(), gone.getFullPathName());
    EXPECT_EQ ((int) saved[Keys::wordStart], 99);
}

TEST (SavedState, ReloadsKeepTheEmbeddedWordByteForByte)
{
    // Loud enough that many positive samples lie at or above half scale.
    const auto loud = makeSignal (2, (int) (rate * 0.5),
                                  [] (int channel, int i)
                                  { return (channel == 0 ? 0.9f : -0.8f) * std::sin (0.05f * (float) i); });

    struct Case
    {
        const char* label;
        std::function<void (CaldervaneProcessor&, const TempFolder&)> makeWord;
        float gain;
    };

    const Case cases[] = {
        { "file word at peak 0.9",
          [&loud] (CaldervaneProcessor& p, const TempFolder& f)
          {
              ASSERT_TRUE (writeAudioFile (f.file ("loud.wav"), loud, rate, 32));
              ASSERT_TRUE (p.loadSourceFile (f.file ("loud.wav"), true));
          },
          1.0f },
        { "captured word at peak 3", [] (CaldervaneProcessor& p, const TempFolder&) { captureWord (p, 3.0f); }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TempFolder folder;
        CaldervaneProcessor processor;
        c.makeWord (processor, folder);

        if (c.gain > 0.0f)
            EXPECT_EQ (processor.storedGain, c.gain);
        else
            EXPECT_GT (processor.storedGain, 2.5f);

        const auto first = embeddedBytes (processor);

        for (int cycle = 0; cycle < 50; ++cycle)
        {
            restoreState (processor, savedTree (processor));
            ASSERT_TRUE (embeddedBytes (processor) == first) << "after " << cycle + 1 << " reloads";
        }
    }
}

TEST (SavedState, TextPropertiesHoldingNoNumberCountAsAbsent)
{
    for (const auto value : { notANumber, infinity, -infinity })
    {
        SCOPED_TRACE (value);
        auto state = stateWith (value, {}, { embeddedWord (flacStream (alphaWord()), rate, 1.0, value) });
        auto modeChild = paramChild (state, ParamIDs::mode);
        modeChild.setProperty (Keys::parameterValue, 1.0, nullptr);
        modeChild.setProperty (Keys::parameterID, value, nullptr);

        CaldervaneProcessor processor;
        setParameter (processor, ParamIDs::mode, (float) RiserMode::delay);
        restoreState (processor, state);

        EXPECT_EQ (processor.sourceName, "restored word");
        EXPECT_EQ (rawValue (processor, ParamIDs::mode), 0.0f);  // no child names it, so it takes its default
        EXPECT_FALSE (processor.apvts.state.hasProperty (Keys::sourcePath));
        EXPECT_FALSE (savedTree (processor).hasProperty (Keys::sourcePath));
    }
}
