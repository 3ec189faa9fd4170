#include "../fuzz/SavedStateCheck.h"
#include "NestedTrees.h"
#include "SavedStateKeys.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace proctest;
namespace Keys = SavedStateKeys;

// Hosts hand back whatever their project files hold. Whatever the bytes, a restore returns
// quickly, allocates no gigabytes, and leaves a processor that renders, plays and saves a state
// that it can load again.
namespace
{
    constexpr double rate = 44100.0;

    /** A processor in a host with a word of a few bursts loaded from a file, and its real saved
        state with the word embedded as FLAC. */
    struct RealState
    {
        // A constructor cannot use gtest's fatal assertions, so a failed write or load just leaves
        // bytes empty and tree invalid. Tests therefore assert real.tree.isValid() before they use
        // anything else.
        RealState()
        {
            const auto file = folder.file ("word.wav");

            if (writeAudioFile (file, burstWord (rate, 0.4, { 0.03, 0.15, 0.3 }), rate)
                && hosted.processor.loadSourceFile (file, true))
            {
                hosted.processor.timerCallback();
                // These bytes are the reference that later saves are compared with byte for byte.
                bytes = savedState (hosted.processor);
                tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
            }
        }

        CaldervaneProcessor& processor() { return hosted.processor; }

        const juce::MemoryBlock& flac() const
        {
            return *tree.getChildWithName (Keys::sourceAudio)[Keys::flac].getBinaryData();
        }

        // Members are destroyed in reverse order, so the processor is gone before the folder that
        // holds its source file.
        TempFolder folder;
        HostedProcessor hosted { std::nullopt, 48000.0, 256 };
        juce::MemoryBlock bytes;
        juce::ValueTree tree;
    };

    /** Lowers the address-space limit of the process to what it maps now and 1 GiB more while it
        lives: with overcommit a gigabyte allocation would otherwise pass unnoticed, here it fails
        where it is made. */
    class AddressSpaceBudget
    {
    public:
        AddressSpaceBudget()
        {
            // Only the soft limit is lowered. With 300 MiB mapped it becomes 1324 MiB; the minimum
            // keeps it from going above the hard limit, which setrlimit would reject.
            getrlimit (RLIMIT_AS, &previous);
            auto lowered = previous;
            lowered.rlim_cur = std::min (previous.rlim_max, (rlim_t) (mappedBytes() + (1 << 30)));
            setrlimit (RLIMIT_AS, &lowered);
        }

        // The hard limit was left alone, so an unprivileged process may raise its soft limit back
        // to the old value.
        ~AddressSpaceBudget() { setrlimit (RLIMIT_AS, &previous); }

    private:
        // The first number in statm is the total mapped size in pages: 75000 pages of 4096 bytes
        // give 307200000 bytes. If the file cannot be read the result is 0, and the budget is then
        // 1 GiB in total.
        static unsigned long long mappedBytes()
        {
            std::ifstream statm ("/proc/self/statm");
            unsigned long long pages = 0;
            statm >> pages;
            return pages * (unsigned long long) sysconf (_SC_PAGESIZE);
        }

        rlimit previous {};
    };

    /** Hands the bytes over as a host does, under the address-space budget; false when that took
        more than a second. */
    bool restoresPromptly (CaldervaneProcessor& processor, const juce::MemoryBlock& bytes)
    {
        // Needs a name: an unnamed temporary would restore the old limit before the state is
        // handed over. It is made before the clock starts, so reading the mapped size is not
        // timed.
        const AddressSpaceBudget budget;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        return juce::Time::getMillisecondCounterHiRes() - started < 1000.0;
    }

    // NaN and both infinities fail; a buffer without samples passes.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    /** The processor renders on its next timer tick, passes audio with a finite preview, keeps its
        word start inside its word, and saves a state from which its parameters come back. */
    void expectUsable (CaldervaneProcessor& processor)
    {
        processor.timerCallback();
        // The fatal check leaves this function before the null buffer is dereferenced below, but
        // it does not stop the calling test, which goes on to its next case.
        ASSERT_NE (processor.result.buffer, nullptr);
        EXPECT_TRUE (allFinite (*processor.result.buffer));
        EXPECT_TRUE (allFinite (processor.source));

        processor.setPreviewPlaying (true);
        // A quiet ramp from 0 to 0.006 that repeats every 7 samples. It runs in four blocks of 256
        // while the preview plays, so a non-finite value in the output comes from the processor
        // and not from the input.
        const auto input = makeSignal (2, 1024, [] (int, int i) { return 0.001f * (float) (i % 7); });
        EXPECT_TRUE (allFinite (runInBlocks (processor, input, 256)));
        // Switched off again because the next case uses the same processor.
        processor.setPreviewPlaying (false);

        EXPECT_GE (processor.wordStart, 0);
        // A source of 1000 samples allows 0 to 999; an empty one allows only 0.
        EXPECT_LE (processor.wordStart, std::max (0, processor.source.getNumSamples() - 1));

        // Both fault checks return a description of what is wrong, which is empty when nothing is.
        const auto parameterFault = statecheck::parameterFault (processor);
        EXPECT_TRUE (parameterFault.isEmpty()) << parameterFault;

        const auto stateFault = statecheck::savedStateFault (savedState (processor), processor);
        EXPECT_TRUE (stateFault.isEmpty()) << stateFault;
    }

    // Offset of the first match at or after from, or the size of bytes when there is none. from
    // must not lie beyond the end.
    size_t indexOf (const juce::MemoryBlock& bytes, const void* pattern, size_t patternSize, size_t from = 0)
    {
        const auto* start = static_cast<const char*> (bytes.getData());
        const auto* end = start + bytes.getSize();
        const auto* first = static_cast<const char*> (pattern);
        return (size_t) (std::search (start + from, end, first, first + patternSize) - start);
    }

    /** Where the bytes after a name (a type or property name with its NUL) begin. */
    size_t offsetAfterName (const juce::MemoryBlock& bytes, const juce::Identifier& name, size_t from = 0)
    {
        const auto* text = name.getCharPointer().getAddress();
        return indexOf (bytes, text, strlen (text) + 1, from) + strlen (text) + 1;
    }

    /** The bytes with the compressed int at offset replaced by value. */
    juce::MemoryBlock withCompressedInt (const juce::MemoryBlock& bytes, size_t offset, int value)
    {
        const auto* data = static_cast<const uint8_t*> (bytes.getData());
        // The low 7 bits of the first byte tell how many value bytes follow, the top bit marks a
        // negative number. 300 is stored as 02 2C 01, so its old length is 3; 0 is the single byte
        // 00.
        const auto oldLength = 1 + (size_t) (data[offset] & 0x7f);

        juce::MemoryOutputStream out;
        out.write (data, offset);
        out.writeCompressedInt (value);
        // The rest follows unchanged, only shifted when the new number has another length:
        // replacing 0 by the largest int turns 1 byte into 5. That way a case differs from the
        // real state in one field alone.
        out.write (data + offset + oldLength, bytes.getSize() - offset - oldLength);
        return out.getMemoryBlock();
    }

    juce::ValueTree withRootProperty (juce::ValueTree tree, const juce::Identifier& name, const juce::var& value)
    {
        tree.setProperty (name, value, nullptr);
        return tree;
    }
}  // namespace

TEST (StateReliability, EveryTruncationOfARealStateChangesNothing)
{
    // The same processor takes every truncated block, so one that is accepted even partly shows up
    // in the comparison right after it.
    RealState real;
    ASSERT_TRUE (real.tree.isValid());

    const auto flacStart = indexOf (real.bytes, real.flac().getData(), real.flac().getSize());
    const auto flacEnd = flacStart + real.flac().getSize();
    // Also fails when the FLAC data was not found, because indexOf then returns the full size and
    // flacEnd lands beyond it.
    ASSERT_LT (flacEnd, real.bytes.getSize());

    // Every offset in the tree's structure; inside the FLAC block, which the structure only
    // sizes, a stride and its edges.
    for (size_t size = 0; size < real.bytes.getSize(); size += (size > flacStart + 16 && size + 16 < flacEnd) ? 97 : 1)
    {
        ASSERT_TRUE (restoresPromptly (real.processor(), juce::MemoryBlock (real.bytes.getData(), size))) << size;
        ASSERT_EQ (savedState (real.processor()), real.bytes) << "truncated to " << size << " bytes";
    }

    expectUsable (real.processor());
}

TEST (StateReliability, AbsurdCountsSizesAndNestingChangeNothing)
{
    RealState real;
    ASSERT_TRUE (real.tree.isValid());
    constexpr int absurd = std::numeric_limits<int>::max();

    auto rootOnly = real.tree.createCopy();
    rootOnly.removeAllChildren (nullptr);
    const auto rootChildCount = stateBytes (rootOnly).getSize() - 1;  // the root's last field

    const auto withList = stateBytes (withRootProperty (real.tree, "list", juce::Array<juce::var> { 1, 2, 3 }));
    const auto listSize = offsetAfterName (withList, "list");
    const auto listSizeBytes = 1 + (size_t) (static_cast<const uint8_t*> (withList.getData())[listSize] & 0x7f);
    const auto listLength = listSize + listSizeBytes + 1;  // after the size and the kind marker

    const auto flacSize = offsetAfterName (real.bytes, Keys::flac);
    const auto nameSize = offsetAfterName (real.bytes, Keys::name, flacSize + real.flac().getSize());

    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "root property count",
          withCompressedInt (real.bytes, offsetAfterName (real.bytes, Keys::stateType), absurd) },
        { "root child count", withCompressedInt (real.bytes, rootChildCount, absurd) },
        { "negative root child count", withCompressedInt (real.bytes, rootChildCount, -1) },
        { "child count of the embedded word", withCompressedInt (real.bytes, real.bytes.getSize() - 1, absurd) },
        { "FLAC block size", withCompressedInt (real.bytes, flacSize, absurd) },
        { "FLAC block beyond the end",
          withCompressedInt (real.bytes, flacSize, (int) (real.bytes.getSize() - flacSize)) },
        { "name size", withCompressedInt (real.bytes, nameSize, absurd) },
        { "array length", withCompressedInt (withList, listLength, absurd) },
        { "negative array length", withCompressedInt (withList, listLength, -5) },
        { "trees nested too deep", stateBytes (withChain (real.tree.createCopy(), maxValueTreeStreamDepth)) },
        { "arrays nested too deep",
          stateBytes (withRootProperty (real.tree, "deep", nestedArrays (maxValueTreeStreamDepth))) },
    };

    for (const auto& [what, bytes] : cases)
    {
        ASSERT_TRUE (restoresPromptly (real.processor(), bytes)) << what;
        ASSERT_EQ (savedState (real.processor()), real.bytes) << what;
    }

    expectUsable (real.processor());
}

TEST (StateReliability, HostileValuesLeaveAUsableProcessor)
{
    RealState real;
    ASSERT_TRUE (real.tree.isValid());

    using Change = std::function<void (juce::ValueTree & root, juce::ValueTree & embedded)>;

    const auto setEmbedded = [] (const juce::Identifier& property, juce::var value) -> Change
    {
        return [property, value] (juce::ValueTree&, juce::ValueTree& embedded)
        { embedded.setProperty (property, value, nullptr); };
    };

    const auto setRoot = [] (const juce::Identifier& property, juce::var value) -> Change
    {
        return [property, value] (juce::ValueTree& root, juce::ValueTree&)
        { root.setProperty (property, value, nullptr); };
    };

    const auto setEveryParameter = [] (juce::var value) -> Change
    {
        return [value] (juce::ValueTree& root, juce::ValueTree&)
        {
            for (auto child : root)
                if (child.hasType (Keys::parameter))
                    child.setProperty (Keys::parameterValue, value, nullptr);
        };
    };

    juce::MemoryBlock garbage (5000);
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());

    const std::vector<std::pair<const char*, Change>> cases {
        { "rate NaN", setEmbedded (Keys::rate, notANumber) },
        { "rate infinite", setEmbedded (Keys::rate, infinity) },
        { "rate huge", setEmbedded (Keys::rate, 1.0e308) },
        { "rate negative", setEmbedded (Keys::rate, -44100.0) },
        { "rate tiny", setEmbedded (Keys::rate, 1.0e-300) },
        { "rate highest", setEmbedded (Keys::rate, 384000.0) },
        { "rate lowest", setEmbedded (Keys::rate, 8000.0) },
        { "rate as text", setEmbedded (Keys::rate, "fast") },
        { "gain NaN", setEmbedded (Keys::gain, notANumber) },
        { "gain infinite", setEmbedded (Keys::gain, infinity) },
        { "gain huge", setEmbedded (Keys::gain, 1.0e300) },
        { "gain at the float limit", setEmbedded (Keys::gain, 3.0e38) },
        { "gain negative", setEmbedded (Keys::gain, -4.0) },
        { "gain zero", setEmbedded (Keys::gain, 0.0) },
        { "wordStart NaN", setRoot (Keys::wordStart, notANumber) },
        { "wordStart infinite", setRoot (Keys::wordStart, -infinity) },
        { "wordStart huge", setRoot (Keys::wordStart, 1.0e300) },
        { "wordStart largest int64", setRoot (Keys::wordStart, std::numeric_limits<juce::int64>::max()) },
        { "wordStart smallest int", setRoot (Keys::wordStart, std::numeric_limits<int>::min()) },
        { "wordStart as text", setRoot (Keys::wordStart, "start") },
        { "wordStart as binary", setRoot (Keys::wordStart, juce::MemoryBlock (16, true)) },
        { "parameters NaN", setEveryParameter (notANumber) },
        { "parameters infinite", setEveryParameter (infinity) },
        { "parameters minus infinity", setEveryParameter (-infinity) },
        { "parameters huge", setEveryParameter (1.0e300) },
        { "parameters below every range", setEveryParameter (-1.0e30) },
        { "parameters as text", setEveryParameter ("loud") },
        { "parameters as arrays", setEveryParameter (juce::Array<juce::var> { 1, 2 }) },
        { "parameters without a value", setEveryParameter (juce::var()) },
        { "FLAC block of garbage", setEmbedded (Keys::flac, garbage) },
        { "FLAC block empty", setEmbedded (Keys::flac, juce::MemoryBlock()) },
        { "FLAC as text", setEmbedded (Keys::flac, "fLaC") },
        { "name as binary", setEmbedded (Keys::name, garbage) },
        { "name NaN", setEmbedded (Keys::name, notANumber) },
        { "sourcePath NaN", setRoot (Keys::sourcePath, notANumber) },
        { "a parameter's id NaN",
          [] (juce::ValueTree& root, juce::ValueTree&) {
              root.getChildWithProperty (Keys::parameterID, "tone")
                  .setProperty (Keys::parameterID, notANumber, nullptr);
          } },
        { "an id NaN under a child of another type",
          [] (juce::ValueTree& root, juce::ValueTree&) {
              root.appendChild (juce::ValueTree ("OTHER", { { Keys::parameterID, notANumber } }), nullptr);
          } },
        { "sourcePath as binary", setRoot (Keys::sourcePath, garbage) },
        { "sourcePath a folder",
          setRoot (Keys::sourcePath, juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()) },
        { "two SOURCE_AUDIO children",
          [] (juce::ValueTree& root, juce::ValueTree& embedded)
          {
              auto second = embedded.createCopy();
              second.setProperty (Keys::rate, notANumber, nullptr);
              root.addChild (second, 0, nullptr);
          } },
        { "foreign root type",
          [] (juce::ValueTree& root, juce::ValueTree&)
          {
              juce::ValueTree foreign ("SOMETHING_ELSE");
              foreign.copyPropertiesAndChildrenFrom (root, nullptr);
              root = foreign;
          } },
        { "duplicate and unknown PARAM children",
          [] (juce::ValueTree& root, juce::ValueTree&)
          {
              root.addChild (juce::ValueTree (Keys::parameter,
                                              { { Keys::parameterID, "mode" }, { Keys::parameterValue, notANumber } }),
                             0, nullptr);
              root.appendChild (juce::ValueTree (Keys::parameter,
                                                 { { Keys::parameterID, "nonsense" }, { Keys::parameterValue, 5.0 } }),
                                nullptr);
              root.appendChild (juce::ValueTree (Keys::parameter, { { Keys::parameterValue, 5.0 } }), nullptr);
          } },
        { "a parameter's value under a child of another type",
          [] (juce::ValueTree& root, juce::ValueTree&)
          {
              root.removeChild (root.getChildWithProperty (Keys::parameterID, "tone"), nullptr);
              root.appendChild (
                  juce::ValueTree ("PAoAM", { { Keys::parameterID, "tone" }, { Keys::parameterValue, notANumber } }),
                  nullptr);
          } },
        { "trees nested at the bound",
          [] (juce::ValueTree& root, juce::ValueTree&) { withChain (root, maxValueTreeStreamDepth - 1); } },
        { "no children at all", [] (juce::ValueTree& root, juce::ValueTree&) { root.removeAllChildren (nullptr); } },
    };

    auto& processor = real.processor();

    for (const auto& [what, change] : cases)
    {
        SCOPED_TRACE (what);
        auto root = real.tree.createCopy();
        auto embedded = root.getChildWithName (Keys::sourceAudio);
        change (root, embedded);

        EXPECT_TRUE (restoresPromptly (processor, stateBytes (root)));
        expectUsable (processor);
    }

    // After all that, the real state brings its word back.
    ASSERT_TRUE (restoresPromptly (processor, real.bytes));
    EXPECT_EQ (processor.sourceName, "word");
    EXPECT_LE (maxDifference (processor.source, readFlac (real.flac())), lsb24);
    expectUsable (processor);
}

TEST (StateReliability, RandomBytesLeaveAUsableProcessor)
{
    RealState real;
    ASSERT_TRUE (real.tree.isValid());
    auto& processor = real.processor();
    juce::Random random (20240611);

    // Noise, noise behind a valid root type, and the real state with a few bytes changed; what the
    // check refuses changes nothing.
    for (int i = 0; i < 150; ++i)
    {
        juce::MemoryOutputStream out;

        if (i < 50)
        {
            juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 3000 }));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            out << noise;
        }
        else if (i < 100)
        {
            juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 300 }));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            out.writeString (Keys::stateType.toString());
            out << noise;
        }
        else
        {
            auto mutated = real.bytes;

            for (int n = random.nextInt ({ 1, 5 }); --n >= 0;)
                mutated[(size_t) random.nextInt ((int) mutated.getSize())] = (char) random.nextInt (256);

            out << mutated;
        }

        const auto bytes = out.getMemoryBlock();
        const auto before = savedState (processor);
        SCOPED_TRACE (i);
        ASSERT_TRUE (restoresPromptly (processor, bytes));

        if (! isReadableValueTreeStream (bytes.getData(), bytes.getSize()))
            ASSERT_EQ (savedState (processor), before);
        else
            expectUsable (processor);
    }

    expectUsable (processor);
}
