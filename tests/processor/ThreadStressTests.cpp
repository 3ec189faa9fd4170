#include "SavedStateKeys.h"
#include "TestAudioFiles.h"

#include "RiserRender.h"
#include "WordAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace proctest;
namespace Keys = SavedStateKeys;

// The test's own thread is the message thread (it owns the message manager); std::threads play
// the host's threads and the audio thread. Every loop is bounded by a count or a deadline.
namespace
{
    constexpr double rate = 44100.0;

    /** Faults seen on any thread, kept for the test thread to report; a worker stops at its first
        one instead of flooding the output. */
    class Findings
    {
    public:
        void add (const juce::String& fault)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (faults.size() < 5)
                faults.add (fault);
        }

        bool none() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return faults.isEmpty();
        }

        std::string report() const
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return faults.joinIntoString ("\n").toStdString();
        }

    private:
        mutable std::mutex mutex;
        juce::StringArray faults;
    };

    using Clock = std::chrono::steady_clock;

    Clock::time_point secondsFromNow (int seconds)
    {
        return Clock::now() + std::chrono::seconds (seconds);
    }

    /** Settings whose riser is short, so that the many renders of a stress test stay cheap. */
    void useShortRisers (CaldervaneProcessor& processor)
    {
        setParameter (processor, ParamIDs::mode, (float) RiserMode::delay);
        setParameter (processor, ParamIDs::count, 1.0f);
        setParameter (processor, ParamIDs::grid, (float) RiserGrid::thirtySecond);
    }

    //==============================================================================
    /** One round's captured burst: every sample tells the round and its own index apart. */
    float burstSample (int round, int channel, int i)
    {
        const auto value = 0.2f + 0.01f * (float) (round % 50) + 1.0e-5f * (float) (i % 1000);
        return channel == 0 ? value : -0.5f * value;
    }

    int burstLength (double sampleRate)
    {
        return (int) (sampleRate * 0.1);
    }

    /** A burst from the first frame, then exactly the quiet run that ends the capture, so the last
        block fed is the one that finishes the word. */
    juce::AudioBuffer<float> roundSignal (int round, double sampleRate)
    {
        const auto burst = burstLength (sampleRate);
        const auto hold = (int) (sampleRate * 0.45);

        return makeSignal (2, burst + hold + 1,
                           [round, burst] (int channel, int i)
                           { return i < burst ? burstSample (round, channel, i) : 0.0f; });
    }

    /** The burst and the first 120 ms of the pause, never below 200 ms. */
    int capturedLength (double sampleRate)
    {
        return std::max ((int) (sampleRate * 0.2), burstLength (sampleRate) + (int) (sampleRate * 0.12));
    }

    /** Why the source is not the whole word of the round, or an empty string. */
    juce::String wordFault (const CaldervaneProcessor& processor, int round, double sampleRate)
    {
        const auto& word = processor.source;
        const auto prefix = "round " + juce::String (round) + ": ";

        if (processor.sourceSampleRate != sampleRate || word.getNumSamples() != capturedLength (sampleRate))
            return prefix + juce::String (word.getNumSamples()) + " samples at "
                   + juce::String (processor.sourceSampleRate);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < word.getNumSamples(); ++i)
            {
                const auto expected = i < burstLength (sampleRate) ? burstSample (round, channel, i) : 0.0f;

                if (word.getSample (channel, i) != expected)
                    return prefix + "channel " + juce::String (channel) + ", sample " + juce::String (i) + " is "
                           + juce::String (word.getSample (channel, i)) + ", not " + juce::String (expected);
            }
        }

        return {};
    }

    //==============================================================================
    /** The length in samples of an embedded word's stream, -1 when it does not open. */
    int embeddedLength (const juce::ValueTree& embedded)
    {
        const auto* block = embedded[Keys::flac].getBinaryData();

        if (block == nullptr)
            return -1;

        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> reader (
            flac.createReaderFor (new juce::MemoryInputStream (*block, false), true));

        return reader != nullptr ? (int) reader->lengthInSamples : -1;
    }

    /** A loaded state that names only a file that is gone, and the start it saved. */
    constexpr int goneWordStart = 99;

    juce::ValueTree stateOfAGoneFile (const juce::ValueTree& saved, const juce::File& gone)
    {
        auto tree = saved.createCopy();
        tree.removeChild (tree.getChildWithName (Keys::sourceAudio), nullptr);
        tree.setProperty (Keys::sourcePath, gone.getFullPathName(), nullptr);
        tree.setProperty (Keys::wordStart, goneWordStart, nullptr);
        return tree;
    }

    /** Why a saved state is not one whole word, or an empty string: it must read back as our tree,
        and its embedded audio, its name, its file and its word start must all be of the same word.
        Until its restore has failed, a loaded state of a gone file is saved as it was loaded. */
    juce::String stateFault (const juce::MemoryBlock& state, const std::map<juce::String, int>& wordLengths,
                             const juce::File& gone = {})
    {
        const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());

        if (! tree.hasType (CaldervaneProcessor::stateType))
            return "a state of type \"" + tree.getType().toString() + "\"";

        const auto embedded = tree.getChildWithName (Keys::sourceAudio);

        if (gone != juce::File() && ! embedded.isValid() && tree[Keys::sourcePath].toString() == gone.getFullPathName()
            && tree[Keys::wordStart] == juce::var (goneWordStart))
            return {};
        const auto name = embedded[Keys::name].toString();
        const auto fileName = juce::File (tree[Keys::sourcePath].toString()).getFileNameWithoutExtension();
        const auto known = wordLengths.find (name);

        if (! embedded.isValid() || name != fileName || known == wordLengths.end())
            return "the embedded word \"" + name + "\" with the file \"" + fileName + "\"";

        const auto length = known->second;

        if (embeddedLength (embedded) != length)
            return "the embedded " + name + " has " + juce::String (embeddedLength (embedded)) + " samples";

        const auto start = (int) tree[Keys::wordStart];

        if (! tree.hasProperty (Keys::wordStart) || start < 0 || start >= length)
            return "the word start " + tree[Keys::wordStart].toString() + " with " + name;

        return {};
    }

    //==============================================================================
    /** The constant that fills the k-th published preview: exact in float and distinct. */
    float previewConstant (int k)
    {
        return (float) (k + 1) / 1024.0f;
    }

    /** Why a block that entered silent holds anything but silence and the constant of one
        published preview, or an empty string. */
    juce::String blockFault (const juce::AudioBuffer<float>& block, int numPublished)
    {
        auto heard = 0.0f;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = block.getSample (channel, i);

                if (! std::isfinite (x) || (x != 0.0f && heard != 0.0f && x != heard))
                    return "the sample " + juce::String (x) + " in a block of " + juce::String (heard);

                if (x != 0.0f)
                    heard = x;
            }
        }

        const auto k = heard * 1024.0f - 1.0f;

        if (heard != 0.0f && (k != std::floor (k) || k < 0.0f || k >= (float) numPublished))
            return "the sample " + juce::String (heard) + ", which no preview holds";

        return {};
    }

    //==============================================================================
    /** Why a render is not whole and consistent in itself, or an empty string. The settings it was
        made with are not knowable while they change, so only what holds for every setting is checked. */
    juce::String renderFault (const RenderResult& result)
    {
        const auto generation = "render " + juce::String (result.renderGeneration) + ": ";

        if (result.buffer == nullptr || result.length <= 0 || result.buffer->getNumSamples() != result.length
            || result.buffer->getNumChannels() != 2)
            return generation + "length " + juce::String (result.length);

        if (result.overview.size() != 500
            || ! std::all_of (result.overview.begin(), result.overview.end(),
                              [] (float peak) { return std::isfinite (peak) && peak >= 0.0f; }))
            return generation + "an overview of " + juce::String ((int) result.overview.size());

        if (result.stepSamples < 1 || result.buildSamples % result.stepSamples != 0
            || result.buildSamples / result.stepSamples < 1 || result.buildSamples / result.stepSamples > 16)
            return generation + "step " + juce::String (result.stepSamples) + ", build-up "
                   + juce::String (result.buildSamples);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* samples = result.buffer->getReadPointer (channel);

            if (! std::all_of (samples, samples + result.length, [] (float x) { return std::isfinite (x); }))
                return generation + "a sample that is not finite";
        }

        if (result.description.isEmpty())
            return generation + "no description";

        return {};
    }

    /** One automated parameter and the normalised range that the automation sweeps. */
    struct Automation
    {
        juce::String parameterID;
        float low, high;
    };
}  // namespace

//==============================================================================
TEST (ThreadStress, PrepareToPlayNeverTearsTheCaptureThatTheTimerTakes)
{
    CaldervaneProcessor processor;
    processor.prepareToPlay (rate, 512);
    useShortRisers (processor);

    constexpr int rounds = 12;
    constexpr double rates[] { 44100.0, 48000.0 };
    std::atomic<int> round { 0 };
    std::atomic<bool> hostDone { false };
    Findings findings;

    // The host records each word at its own rate, then re-prepares at the other rate until the
    // timer has taken it; no block runs during a prepare, as hosts guarantee.
    std::thread host (
        [&]
        {
            for (int r = 0; r < rounds && findings.none(); ++r)
            {
                processor.prepareToPlay (rates[r % 2], 512);
                round.store (r);
                processor.setArmed (true);
                runInBlocks (processor, roundSignal (r, rates[r % 2]), 512);

                if (processor.captureState.load() != CaptureState::captured)
                {
                    // The timer may have taken it already; only a word still being recorded is a fault.
                    if (processor.captureState.load() != CaptureState::idle)
                        findings.add ("round " + juce::String (r) + " did not finish its capture");

                    continue;
                }

                const auto deadline = secondsFromNow (5);

                while (processor.captureState.load() == CaptureState::captured && Clock::now() < deadline)
                    processor.prepareToPlay (rates[(r + 1) % 2], 256);

                if (processor.captureState.load() == CaptureState::captured)
                    findings.add ("round " + juce::String (r) + " was never taken");
            }

            hostDone.store (true);
        });

    int taken = 0;

    while (! hostDone.load())
    {
        if (processor.captureState.load() != CaptureState::captured)
        {
            std::this_thread::yield();
            continue;
        }

        const auto r = round.load();
        processor.timerCallback();

        if (const auto fault = wordFault (processor, r, rates[r % 2]); fault.isNotEmpty())
            findings.add (fault);

        ++taken;
    }

    host.join();

    EXPECT_TRUE (findings.none()) << findings.report();
    EXPECT_EQ (taken, rounds);
}

TEST (ThreadStress, EverySaveHoldsOneWholeWordWhileStatesAndWordsChange)
{
    TempFolder folder;
    const auto alpha = folder.file ("alpha.wav");
    const auto bravo = folder.file ("bravo.wav");
    ASSERT_TRUE (writeAudioFile (alpha, burstWord (rate, 0.5, { 0.05, 0.3 }), rate));
    ASSERT_TRUE (writeAudioFile (bravo, burstWord (rate, 1.0, { 0.1, 0.55, 0.8 }), rate));

    // Bravo's starts beyond alpha's end show a bravo start saved under alpha's word.
    const std::map<juce::String, int> wordLengths { { "alpha", 22050 }, { "bravo", 44100 } };

    CaldervaneProcessor processor;
    processor.prepareToPlay (rate, 512);
    useShortRisers (processor);

    ASSERT_TRUE (processor.loadSourceFile (alpha, true));
    processor.setWordStart (15000, false);
    const auto alphaState = savedState (processor);

    ASSERT_TRUE (processor.loadSourceFile (bravo, true));
    processor.setWordStart (40000, false);
    const auto bravoState = savedState (processor);

    ASSERT_EQ (stateFault (alphaState, wordLengths), juce::String());
    ASSERT_EQ (stateFault (bravoState, wordLengths), juce::String());

    // States without a word of their own keep the word on screen, whatever was loaded before them.
    const auto gone = folder.file ("gone.wav");
    const auto goneState = stateBytes (stateOfAGoneFile (savedTree (processor), gone));
    CaldervaneProcessor fresh;
    const auto wordlessState = savedState (fresh);
    const juce::MemoryBlock* const states[] { &alphaState, &bravoState, &goneState, &wordlessState };

    std::atomic<bool> messageDone { false };
    std::atomic<int> saves { 0 };
    std::atomic<int> loads { 0 };
    Findings findings;

    std::thread saver (
        [&]
        {
            while (! messageDone.load() && findings.none())
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);

                if (const auto fault = stateFault (state, wordLengths, gone); fault.isNotEmpty())
                    findings.add ("a save holds " + fault);

                ++saves;
            }
        });

    std::thread loader (
        [&]
        {
            for (int i = 0; ! messageDone.load(); ++i)
            {
                const auto& state = *states[i % 4];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                ++loads;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    std::mt19937 random (7);
    const auto deadline = secondsFromNow (20);

    for (int i = 0; i < 200 && Clock::now() < deadline; ++i)
    {
        switch (random() % 6)
        {
            case 0:
            case 1:
                processor.setWordStart ((int) (random() % (unsigned) std::max (1, processor.source.getNumSamples())),
                                        random() % 2 == 0);
                break;
            case 2: processor.stepWordStart (random() % 2 == 0 ? 1 : -1); break;
            case 3: processor.loadSourceFile (random() % 2 == 0 ? alpha : bravo, true); break;
            case 4: processor.handleUpdateNowIfNeeded(); break;
            default: processor.timerCallback(); break;
        }
    }

    messageDone.store (true);
    saver.join();
    loader.join();
    processor.handleUpdateNowIfNeeded();

    // Once every restore has run, a save describes exactly the word on screen.
    EXPECT_TRUE (findings.none()) << findings.report();
    const auto saved = savedTree (processor);
    EXPECT_EQ (stateFault (stateBytes (saved), wordLengths), juce::String());
    EXPECT_EQ (saved.getChildWithName (Keys::sourceAudio)[Keys::name].toString(), processor.sourceName);
    EXPECT_EQ (saved[Keys::wordStart], juce::var (processor.wordStart));
    EXPECT_GT (saves.load(), 0);
    EXPECT_GT (loads.load(), 0);
}

TEST (ThreadStress, EachBlockPlaysOnePreviewWhilePreviewsArePublishedAndPruned)
{
    CaldervaneProcessor processor;
    processor.prepareToPlay (rate, 256);

    constexpr int numPreviews = 300;
    std::vector<std::weak_ptr<juce::AudioBuffer<float>>> published;
    std::atomic<bool> done { false };
    std::atomic<int> audibleBlocks { 0 };
    Findings findings;

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;

            while (! done.load() && findings.none())
            {
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::clear (block.getWritePointer (channel), block.getNumSamples());

                processor.processBlock (block, midi);

                if (const auto fault = blockFault (block, numPreviews); fault.isNotEmpty())
                    findings.add (fault);

                if (block.getSample (0, 0) != 0.0f)
                    ++audibleBlocks;
            }
        });

    // Lengths from a fraction of a block to several blocks: previews end and restart, and new
    // ones replace them while they play.
    std::mt19937 random (11);

    for (int k = 0; k < numPreviews && findings.none(); ++k)
    {
        auto buffer = makeShared (
            makeSignal (2, 64 + (int) (random() % 2000), [k] (int, int) { return previewConstant (k); }));
        published.push_back (buffer);
        processor.publishPreview (std::move (buffer));

        if (! processor.previewPlaying.load())
            processor.setPreviewPlaying (true);

        processor.pruneRetiredPreviews();
        std::this_thread::sleep_for (std::chrono::microseconds (300));
        processor.pruneRetiredPreviews();
    }

    done.store (true);
    audio.join();

    EXPECT_TRUE (findings.none()) << findings.report();
    EXPECT_GT (audibleBlocks.load(), 0);

    // Once the audio thread has taken the newest preview, every older one is freed.
    processConstant (processor, 256);
    processor.pruneRetiredPreviews();
    EXPECT_TRUE (processor.retiredPreviews.empty());
    const auto stillHeld = std::count_if (published.begin(), published.end() - 1,
                                          [] (const auto& buffer) { return ! buffer.expired(); });
    EXPECT_EQ (stillHeld, 0);
}

TEST (ThreadStress, RendersStayWholeWhileAutomationChangesTheirSettings)
{
    TempFolder folder;
    const auto word = folder.file ("word.wav");
    ASSERT_TRUE (writeAudioFile (word, burstWord (rate, 0.5, { 0.05, 0.3 }), rate));

    CaldervaneProcessor processor;
    processor.prepareToPlay (rate, 256);
    useShortRisers (processor);
    ASSERT_TRUE (processor.loadSourceFile (word, true));
    processor.timerCallback();

    // Counts, grids and tempos that keep each riser short; the rest over their whole ranges.
    const std::vector<Automation> automations {
        { ParamIDs::mode, 0.0f, 1.0f },  { ParamIDs::count, 0.0f, 0.2f },   { ParamIDs::grid, 0.6f, 1.0f },
        { ParamIDs::dot, 0.0f, 1.0f },   { ParamIDs::trip, 0.0f, 1.0f },    { ParamIDs::character, 0.0f, 1.0f },
        { ParamIDs::swell, 0.0f, 1.0f }, { ParamIDs::tone, 0.0f, 1.0f },    { ParamIDs::width, 0.0f, 1.0f },
        { ParamIDs::drive, 0.0f, 1.0f }, { ParamIDs::word, 0.0f, 1.0f },    { ParamIDs::level, 0.0f, 1.0f },
        { ParamIDs::bpm, 0.45f, 1.0f },  { ParamIDs::wordLen, 0.0f, 1.0f },
    };

    std::atomic<bool> done { false };
    std::atomic<int> changes { 0 };
    Findings findings;

    std::thread audio (
        [&]
        {
            std::mt19937 random (3);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;

            while (! done.load())
            {
                const auto& automation = automations[random() % automations.size()];
                const auto value = automation.low + (automation.high - automation.low) * unit (random);
                processor.apvts.getParameter (automation.parameterID)->setValueNotifyingHost (value);

                block.clear();
                processor.processBlock (block, midi);
                ++changes;
            }
        });

    auto lastGeneration = processor.result.renderGeneration;
    int renders = 0;
    const auto deadline = secondsFromNow (20);

    while (renders < 40 && Clock::now() < deadline && findings.none())
    {
        processor.timerCallback();

        if (processor.result.renderGeneration == lastGeneration)
        {
            std::this_thread::yield();
            continue;
        }

        lastGeneration = processor.result.renderGeneration;
        ++renders;

        if (const auto fault = renderFault (processor.result); fault.isNotEmpty())
            findings.add (fault);
    }

    done.store (true);
    audio.join();

    EXPECT_TRUE (findings.none()) << findings.report();
    EXPECT_EQ (renders, 40);
    EXPECT_GT (changes.load(), 0);

    // No change is lost: once the automation stops, the next tick renders its last settings.
    processor.timerCallback();
    const auto settings = processor.getRenderSettings();
    const auto expected = renderRiser (
        extractWord (processor.source, processor.wordStart, processor.getWordLengthSamples()), rate, settings);

    ASSERT_NE (processor.result.buffer, nullptr);
    EXPECT_EQ (maxDifference (*processor.result.buffer, expected), 0.0f);
    EXPECT_EQ (processor.result.stepSamples, riserStepSamples (settings, rate));
    EXPECT_EQ (processor.result.buildSamples, processor.result.stepSamples * settings.count);
}
