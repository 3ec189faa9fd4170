#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace proctest;

namespace
{
    /** A processor at a host rate whose next block takes over the preview and starts it. */
    struct Listening
    {
        Listening (double hostRate, double previewRate, std::shared_ptr<juce::AudioBuffer<float>> buffer)
        {
            // Preparing comes first because prepareToPlay stops a preview that is playing.
            // Publishing and the play command then wait together for the first block, which needs
            // the buffer in place for the command to have an effect.
            processor.prepareToPlay (hostRate, 512);
            publish (previewRate, std::move (buffer));
            processor.setPreviewPlaying (true);
        }

        void publish (double previewRate, std::shared_ptr<juce::AudioBuffer<float>> buffer)
        {
            // The rate is set before the buffer is published, so that it is already in place when
            // the processor receives the new render.
            processor.sourceSampleRate = previewRate;
            processor.publishPreview (std::move (buffer));
        }

        CaldervaneProcessor processor;
    };

    /** The incoming audio: small, different on each channel, never silent. */
    juce::AudioBuffer<float> inputSignal (int numChannels, int numSamples)
    {
        return makeSignal (numChannels, numSamples,
                           [] (int channel, int i)
                           { return 0.01f * (float) (channel + 1) + 0.001f * (float) (i % 7); });
    }

    /** The expected output when the preview plays from host position start: linear interpolation
        at t = p x ratio until the read reaches the preview's last sample. numPlayed receives the
        number of samples that got the preview. */
    juce::AudioBuffer<float> expectedMix (const juce::AudioBuffer<float>& input,
                                          const juce::AudioBuffer<float>& preview, double ratio, int start,
                                          int* numPlayed = nullptr)
    {
        auto output = makeSignal (input.getNumChannels(), input.getNumSamples(),
                                  [&input] (int channel, int i) { return input.getSample (channel, i); });
        const auto length = preview.getNumSamples();
        int k = 0;

        for (; k < input.getNumSamples(); ++k)
        {
            const auto t = (double) (start + k) * ratio;
            const auto j = (int) t;

            if (j >= length - 1)
                break;

            for (int c = 0; c < std::min (2, input.getNumChannels()); ++c)
            {
                const auto* src = preview.getReadPointer (std::min (c, preview.getNumChannels() - 1));
                output.setSample (c, k, input.getSample (c, k) + (src[j] + (src[j + 1] - src[j]) * (float) (t - j)));
            }
        }

        if (numPlayed != nullptr)
            *numPlayed = k;

        return output;
    }

    void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        // The sizes are asserted first so that the loops below stay inside both buffers. A failed
        // ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int channel = 0; channel < actual.getNumChannels(); ++channel)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                    << "channel " << channel << ", sample " << i;
    }
}  // namespace

TEST (Preview, NothingIsAddedWhileNoPreviewPlays)
{
    CaldervaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto input = inputSignal (2, 1000);

    expectSameSamples (runInBlocks (processor, input, 256), input);

    // A play command without a rendered buffer is consumed and nothing plays.
    processor.setPreviewPlaying (true);
    expectSameSamples (runInBlocks (processor, input, 256), input);
    EXPECT_FALSE (processor.previewPlaying.load());
    EXPECT_EQ (processor.previewCommand.load(), PreviewCommand::none);
    EXPECT_EQ (processor.getPreviewProgress(), 0.0f);
}

TEST (Preview, MixIsTheSameForEveryBlockSizeAndRate)
{
    struct Rates
    {
        double preview, host;
        int expectedLength;  // previewLength: (int) (N / ratio)
    };

    constexpr int numSamples = 3000;
    const Rates rates[] = {
        { 44100.0, 44100.0, 3000 },
        { 48000.0, 44100.0, 2756 },  // 3000 x 44100 / 48000 = 2756.25
        { 22050.0, 44100.0, 6000 },
    };

    // Sizes repeat in a cycle until the input is used up. 4096, 700 and 2048 are larger than the
    // 512 given to prepareToPlay, so blocks beyond the announced size must give the same mix.
    const std::vector<std::vector<int>> schedules {
        { 1 }, { 17 }, { 512 }, { 4096 }, { 3, 700, 1, 129, 2048, 5, 64 },
    };

    const auto preview = makePreview (numSamples);
    // 7000 samples outlast the longest case, 5998 played samples at a ratio of 0.5, so each run
    // goes past the end of the preview.
    const auto input = inputSignal (2, 7000);

    for (const auto& r : rates)
    {
        const auto ratio = r.preview / r.host;
        int numPlayed = 0;
        const auto expected = expectedMix (input, *preview, ratio, 0, &numPlayed);

        // The read stops where the position reaches the last sample.
        ASSERT_GE ((double) numPlayed * ratio, numSamples - 1.0);
        // Together the two checks pin numPlayed to the first host sample at or past preview sample
        // 2999. For 48000 to 44100 Hz that is 2756: 2755 maps to about 2998.6 and 2756 to about
        // 2999.7.
        ASSERT_LT ((double) (numPlayed - 1) * ratio, numSamples - 1.0);

        for (const auto& schedule : schedules)
        {
            SCOPED_TRACE (juce::String (r.preview) + " Hz preview, first block " + juce::String (schedule.front()));
            Listening listening (r.host, r.preview, preview);

            expectSameSamples (runInBlocks (listening.processor, input, schedule), expected);
            EXPECT_FALSE (listening.processor.previewPlaying.load());
            EXPECT_EQ (listening.processor.previewLength.load(), r.expectedLength);
            // The position counts host samples and rests where the read stopped, which can be
            // short of previewLength: 2999 against 3000 at equal rates, 5998 against 6000 at half
            // rate.
            EXPECT_EQ (listening.processor.previewPosition.load(), numPlayed);
            // Progress falls back to 0 once playback has stopped, although position and length
            // keep their last values.
            EXPECT_EQ (listening.processor.getPreviewProgress(), 0.0f);
        }
    }
}

TEST (Preview, AtEqualRatesNSamplesAddNMinusOne)
{
    for (const auto numSamples : { 1, 2, 3, 50 })
    {
        SCOPED_TRACE (numSamples);
        const auto preview = makePreview (numSamples);
        Listening listening (44100.0, 44100.0, preview);

        // One-sample blocks: the preview plays through the block of sample N - 2 and stops in the next.
        const auto input = inputSignal (2, numSamples + 3);
        auto output = input;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            juce::AudioBuffer<float> block (2, 1);
            block.copyFrom (0, 0, input, 0, i, 1);
            block.copyFrom (1, 0, input, 1, i, 1);
            processBlock (listening.processor, block);
            output.copyFrom (0, i, block, 0, 0, 1);
            output.copyFrom (1, i, block, 1, 0, 1);

            // The flag is still set after the block that plays sample N - 2; the next block finds
            // nothing left to read and clears it. With N = 3, blocks 0 and 1 report playing and
            // block 2 does not; with N = 1 the flag is already clear after the first block.
            EXPECT_EQ (listening.processor.previewPlaying.load(), i < numSamples - 1) << i;
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto added = i < numSamples - 1 ? preview->getSample (channel, i) : 0.0f;
                EXPECT_EQ (output.getSample (channel, i), input.getSample (channel, i) + added) << i;
            }
        }
    }
}

TEST (Preview, OnlyTheFirstTwoChannelsGetThePreview)
{
    for (const auto numChannels : { 1, 2, 4 })
    {
        SCOPED_TRACE (numChannels);
        // 400 samples outlast the 300 of input, so the end of the preview does not come into play
        // here.
        const auto preview = makePreview (400);
        Listening listening (44100.0, 44100.0, preview);

        const auto input = inputSignal (numChannels, 300);
        const auto output = runInBlocks (listening.processor, input, 128);

        // A mono output gets the preview's first channel; channels past the second pass untouched.
        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < 300; ++i)
            {
                const auto added = channel < 2 ? preview->getSample (channel, i) : 0.0f;
                ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i) + added) << channel << " " << i;
            }
        }
    }

    // A one-channel preview feeds both output channels.
    const auto mono = makeShared (makeSignal (1, 100, [] (int, int i) { return 0.002f * (float) i; }));
    Listening listening (44100.0, 44100.0, mono);
    const auto input = inputSignal (2, 50);
    expectSameSamples (runInBlocks (listening.processor, input, 50), expectedMix (input, *mono, 1.0, 0));
}

TEST (Preview, OutputWithoutAnInputStartsFromSilence)
{
    using Set = juce::AudioChannelSet;

    // Whatever the host or its wrapper left in the output channels, up to float's limit and NaN.
    const auto garbage = [] (int numChannels, int numSamples)
    {
        return makeSignal (numChannels, numSamples,
                           [] (int channel, int i)
                           { return i % 3 == 0 ? notANumberF : (channel == 0 ? 3.0e38f : -1.0e20f); });
    };

    for (const auto& output : { Set::stereo(), Set::mono() })
    {
        SCOPED_TRACE (output.getDescription());
        const auto preview = makePreview (400);
        const auto numChannels = output.size();

        CaldervaneProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ { Set::disabled() }, { output } }));
        processor.prepareToPlay (44100.0, 512);

        const auto silent = makeSignal (numChannels, 300, [] (int, int) { return 0.0f; });
        expectSameSamples (runInBlocks (processor, garbage (numChannels, 300), 128), silent);

        // The preview plays into silence.
        processor.sourceSampleRate = 44100.0;
        processor.publishPreview (preview);
        processor.setPreviewPlaying (true);
        expectSameSamples (runInBlocks (processor, garbage (numChannels, 300), 128),
                           expectedMix (silent, *preview, 1.0, 0));
    }
}

TEST (Preview, NewerRenderContinuesAtTheClampedPositionOrStops)
{
    struct Case
    {
        double previewRate;
        int newLength;
        int expectedStart;  // host samples; in the new riser's time when the rates differ
    };

    // After 1000 host samples: the position stays, or moves back to the new riser's last sample.
    const Case cases[] = {
        { 44100.0, 3000, 1000 }, { 44100.0, 1002, 1000 },
        { 44100.0, 1001, 1000 },  // ends at once: its last sample is at 1000
        { 44100.0, 500, 499 },   { 22050.0, 600, 1000 },
        { 22050.0, 400, 798 },   // (400 - 1) / 0.5
        { 48000.0, 1000, 917 },  // (1000 - 1) / (48000 / 44100) = 917.8
    };

    const auto first = makePreview (4000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.previewRate) + " Hz, " + juce::String (c.newLength) + " samples");
        Listening listening (44100.0, c.previewRate, first);
        runInBlocks (listening.processor, inputSignal (2, 1000), 250);
        ASSERT_TRUE (listening.processor.previewPlaying.load());

        const auto next = makePreview (c.newLength, -0.5f);
        listening.publish (c.previewRate, next);

        const auto input = inputSignal (2, 64);
        int numPlayed = 0;
        const auto expected = expectedMix (input, *next, c.previewRate / 44100.0, c.expectedStart, &numPlayed);
        expectSameSamples (runInBlocks (listening.processor, input, 64), expected);

        EXPECT_EQ (listening.processor.previewPlaying.load(), numPlayed == 64);
        EXPECT_EQ (listening.processor.previewPosition.load(), c.expectedStart + numPlayed);
    }
}

TEST (Preview, CommandsAndEmptyRendersStartAndStopIt)
{
    const auto preview = makePreview (4000);
    const auto input = inputSignal (2, 100);

    // Progress while playing, then a play command while playing restarts.
    {
        Listening listening (44100.0, 44100.0, preview);
        runInBlocks (listening.processor, inputSignal (2, 1000), 500);
        // 1000 of 4000 host samples gives exactly 0.25, which a float holds without rounding, so
        // an exact comparison works.
        EXPECT_EQ (listening.processor.getPreviewProgress(), 0.25f);

        listening.processor.setPreviewPlaying (true);
        expectSameSamples (runInBlocks (listening.processor, input, 100), expectedMix (input, *preview, 1.0, 0));
        EXPECT_EQ (listening.processor.previewPosition.load(), 100);
    }

    // A stop command, and an empty render, each stop it for good.
    for (const auto byCommand : { true, false })
    {
        SCOPED_TRACE (byCommand ? "stop command" : "empty render");
        Listening listening (44100.0, 44100.0, preview);
        runInBlocks (listening.processor, inputSignal (2, 1000), 500);

        if (byCommand)
            listening.processor.setPreviewPlaying (false);
        else
            listening.processor.publishPreview (nullptr);

        // The whole block must equal the input, so the stop applies from the block's first sample,
        // with no fade-out.
        expectSameSamples (runInBlocks (listening.processor, input, 100), input);
        EXPECT_FALSE (listening.processor.previewPlaying.load());
        EXPECT_EQ (listening.processor.getPreviewProgress(), 0.0f);

        // The last position and length stay; only the flag says it stopped.
        EXPECT_EQ (listening.processor.previewPosition.load(), 1000);
        EXPECT_EQ (listening.processor.previewLength.load(), 4000);
    }

    // A newer preview of one sample stops it too.
    {
        Listening listening (44100.0, 44100.0, preview);
        runInBlocks (listening.processor, inputSignal (2, 1000), 500);
        // The position is moved back to 0, which is already the last sample of a one-sample
        // render, so there is nothing left to interpolate.
        listening.publish (44100.0, makePreview (1));
        expectSameSamples (runInBlocks (listening.processor, input, 100), input);
        EXPECT_FALSE (listening.processor.previewPlaying.load());
    }

    // prepareToPlay stops it; the flag follows at the next block.
    {
        Listening listening (44100.0, 44100.0, preview);
        runInBlocks (listening.processor, inputSignal (2, 1000), 500);
        listening.processor.prepareToPlay (44100.0, 512);
        expectSameSamples (runInBlocks (listening.processor, input, 100), input);
        EXPECT_FALSE (listening.processor.previewPlaying.load());
    }
}

TEST (Preview, DoesNotPlayAtAnUnusableHostRate)
{
    for (const auto hostRate : { 0.0, -44100.0, notANumber })
    {
        SCOPED_TRACE (hostRate);
        Listening listening (hostRate, 44100.0, makePreview (4000));
        const auto input = inputSignal (2, 200);

        expectSameSamples (runInBlocks (listening.processor, input, 100), input);
        EXPECT_FALSE (listening.processor.previewPlaying.load());
        EXPECT_EQ (listening.processor.getPreviewProgress(), 0.0f);
        // The 4000-sample render reports a length of 1 here, because no length in host samples can
        // be worked out from such a rate.
        EXPECT_EQ (listening.processor.previewLength.load(), 1);
    }
}

TEST (PreviewRetirement, ReplacedPreviewLivesUntilTheMessageThreadPrunesIt)
{
    CaldervaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // Weak pointers let the test see when an object is destroyed without keeping it alive itself.
    // The processor already owns a preview before anything is published.
    std::weak_ptr<CaldervaneProcessor::Preview> initial = processor.preview;
    // This block takes the initial preview, which moves audioGeneration from 0 to 1.
    processConstant (processor, 32);
    ASSERT_EQ (processor.audioGeneration.load(), 1);

    auto firstBuffer = makePreview (100);
    std::weak_ptr<juce::AudioBuffer<float>> first = firstBuffer;
    processor.publishPreview (std::move (firstBuffer));
    std::weak_ptr<CaldervaneProcessor::Preview> firstPreview = processor.preview;

    // The audio thread still holds the first preview: replacing it keeps it on the retired list.
    EXPECT_FALSE (initial.expired());
    // The block switches to the new preview but does not free the old one; destruction is left to
    // pruneRetiredPreviews, away from audio processing.
    processConstant (processor, 32);
    EXPECT_EQ (processor.audioGeneration.load(), 2);
    EXPECT_FALSE (initial.expired());
    processor.pruneRetiredPreviews();
    EXPECT_TRUE (initial.expired());

    processor.publishPreview (makePreview (100));
    EXPECT_FALSE (firstPreview.expired());

    // After the audio thread moved on, the old preview and its buffer live until the prune.
    processConstant (processor, 32);
    EXPECT_EQ (processor.audioGeneration.load(), 3);
    EXPECT_FALSE (firstPreview.expired());
    EXPECT_FALSE (first.expired());

    processor.pruneRetiredPreviews();
    EXPECT_TRUE (firstPreview.expired());
    EXPECT_TRUE (first.expired());
    EXPECT_TRUE (processor.retiredPreviews.empty());
}

TEST (PreviewRetirement, PreviewsTheAudioThreadNeverTookAreFreedByTheNextPrune)
{
    // No audio blocks at all: every replaced preview goes at once.
    {
        CaldervaneProcessor processor;
        std::vector<std::weak_ptr<juce::AudioBuffer<float>>> buffers;

        for (int i = 0; i < 4; ++i)
        {
            auto buffer = makePreview (50);
            // The vector stores weak pointers, and the shared pointer is moved away on the next
            // line, so the processor is left as the only owner.
            buffers.push_back (buffer);
            processor.publishPreview (std::move (buffer));
        }

        processor.pruneRetiredPreviews();
        EXPECT_TRUE (processor.retiredPreviews.empty());

        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE (buffers[i].expired()) << i;

        // The fourth buffer has not been replaced. It is still the current preview, so pruning
        // must leave it alone.
        EXPECT_FALSE (buffers[3].expired());
    }

    // The audio thread holds one; those published after it and never taken go, it stays.
    {
        CaldervaneProcessor processor;
        processor.prepareToPlay (44100.0, 512);

        auto held = makePreview (50);
        std::weak_ptr<juce::AudioBuffer<float>> heldWeak = held;
        processor.publishPreview (std::move (held));
        processConstant (processor, 32);

        auto skipped = makePreview (50);
        std::weak_ptr<juce::AudioBuffer<float>> skippedWeak = skipped;
        processor.publishPreview (std::move (skipped));
        // This third publish replaces the skipped preview. Without it, skipped would still be the
        // current one and could not expire.
        processor.publishPreview (makePreview (50));
        processor.pruneRetiredPreviews();

        EXPECT_TRUE (skippedWeak.expired());
        EXPECT_FALSE (heldWeak.expired());
        ASSERT_EQ (processor.retiredPreviews.size(), 1u);
        // The one left on the list carries the generation the audio side last took, which marks it
        // as still in use. The skipped preview has a different generation, so it was freed.
        EXPECT_EQ (processor.retiredPreviews.front()->generation, processor.audioGeneration.load());

        // Taking the newest preview moves audioGeneration on, so the held one no longer matches
        // and the next prune can release it.
        processConstant (processor, 32);
        processor.pruneRetiredPreviews();
        EXPECT_TRUE (heldWeak.expired());
        EXPECT_TRUE (processor.retiredPreviews.empty());
    }
}

TEST (PreviewRetirement, BusyLockPostponesTheHandOver)
{
    CaldervaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.publishPreview (makePreview (500));
    processor.setPreviewPlaying (true);

    {
        // The lock is held on the same thread that runs the block, and juce::SpinLock is not
        // re-entrant. A processBlock that waited for it would hang here, so it has to try the lock
        // and go on without it.
        const juce::SpinLock::ScopedLockType lock (processor.previewLock);
        processConstant (processor, 32);
    }

    // Nothing taken: no buffer to play, so the play command was consumed without effect.
    EXPECT_EQ (processor.audioGeneration.load(), 0);
    EXPECT_FALSE (processor.previewPlaying.load());

    processConstant (processor, 32);
    // The generation goes straight from 0 to 2: the initial preview, number 1, was replaced before
    // a block could take it, and a hand-over picks up only the latest.
    EXPECT_EQ (processor.audioGeneration.load(), 2);
    EXPECT_EQ (processor.seenGeneration, 2);
}
