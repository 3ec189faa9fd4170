#include "ProcessorTestHelpers.h"
#include "SavedStateKeys.h"

#include <gtest/gtest.h>

using namespace proctest;
namespace Keys = SavedStateKeys;

namespace
{
    constexpr double rate = 44100.0;

    // The capture's lengths at the test rate, in the order the products are truncated.
    const int ring = std::max (64, (int) (rate * 0.08));
    // 352800 frames, the exact length of the capture buffer; a recording that fills it ends there.
    const int capacity = (int) (rate * 8.0);
    // 19845 frames. A quiet run this long still leaves the recording going; one more quiet frame
    // ends it.
    const int hold = (int) (rate * 0.45);
    // 8820 frames, the least that a pause leaves of a word, however short the sound was.
    const int minimum = (int) (rate * 0.2);
    // 5292 quiet frames are kept after the last sound, and the quiet beyond them is cut.
    const int tail = (int) (rate * 0.12);
    // 2205 frames. A manual stop at this length or below throws the recording away.
    const int stopThreshold = (int) (rate * 0.05);

    /** A processor prepared at the test rate, with the capture armed by its first block. */
    struct Capture
    {
        explicit Capture (double sampleRate = rate) { processor.prepareToPlay (sampleRate, 512); }

        void arm() { processor.setArmed (true); }

        void feed (const juce::AudioBuffer<float>& signal, int blockSize = 512)
        {
            runInBlocks (processor, signal, blockSize);
        }

        int state() const { return processor.captureState.load(); }

        // Reads the raw recording, where not-a-number samples are still present; they are replaced
        // only on the way to source.
        float word (int channel, int index) const { return processor.captureBuffer.getSample (channel, index); }

        CaldervaneProcessor processor;
    };

    /** Stereo: left and right both value (channel, i). */
    juce::AudioBuffer<float> stereo (int numSamples, const std::function<float (int, int)>& value)
    {
        return makeSignal (2, numSamples, value);
    }

    juce::AudioBuffer<float> constant (int numSamples, float value)
    {
        return stereo (numSamples, [value] (int, int) { return value; });
    }

    /** A loud burst of burstLength samples (distinct values), then silence. */
    juce::AudioBuffer<float> burstThenSilence (int burstLength, int silenceLength)
    {
        return stereo (burstLength + silenceLength,
                       [burstLength] (int channel, int i)
                       {
                           if (i >= burstLength)
                               return 0.0f;

                           return (channel == 0 ? 0.5f : -0.4f) + 0.00001f * (float) (i % 1000);
                       });
    }
}  // namespace

TEST (Capture, WordStartsWithTheTriggerFrameWhenTheRingIsEmpty)
{
    Capture capture;
    capture.arm();

    const auto block = stereo (3, [] (int channel, int i)
                               { return (i == 0 ? 0.5f : 0.2f * (float) i) * (channel == 0 ? 1.0f : -1.0f); });
    capture.feed (block);

    EXPECT_EQ (capture.state(), CaptureState::recording);
    ASSERT_EQ (capture.processor.recordedLength, 3);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (capture.word (channel, i), block.getSample (channel, i)) << channel << " " << i;
}

TEST (Capture, FullRingBecomesThePreRollEndingWithTheTriggerFrame)
{
    Capture capture;
    capture.arm();

    // Quiet, all different, for longer than the ring; the loud frame is on the right only.
    const int quietFrames = ring + 137;
    const auto quiet = [] (int channel, int i) { return (channel == 0 ? 2.0e-6f : -1.5e-6f) * (float) (i + 1); };
    const auto signal = stereo (quietFrames + 2,
                                [&] (int channel, int i)
                                {
                                    if (i == quietFrames)
                                        return channel == 0 ? 0.001f : -0.9f;

                                    if (i == quietFrames + 1)
                                        return channel == 0 ? 0.4f : 0.3f;

                                    return quiet (channel, i);
                                });

    capture.feed (signal, 100);

    ASSERT_EQ (capture.state(), CaptureState::recording);
    ASSERT_EQ (capture.processor.recordedLength, ring + 1);

    // Word frame k is input frame quietFrames + 1 - ring + k: the ring's oldest frame first.
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < ring + 1; ++k)
            ASSERT_EQ (capture.word (channel, k), signal.getSample (channel, quietFrames + 1 - ring + k))
                << channel << " " << k;

    EXPECT_EQ (capture.word (1, ring - 1), -0.9f);
    EXPECT_EQ (capture.word (0, ring), 0.4f);
}

// The comparison is strict and takes the absolute value of either channel. Not-a-number compares
// false, so it never triggers by itself, but it doesn't keep the other channel from triggering
// either.
TEST (Capture, TriggersOnlyAboveAHundredthOnEitherChannel)
{
    // The next float above 0.01f, which leaves no value between the case that must not trigger and
    // the one that must.
    const auto justAbove = std::nextafter (0.01f, 1.0f);

    struct Case
    {
        float left, right;
        bool triggers;
    };

    const Case cases[] = {
        { 0.01f, 0.01f, false },
        { -0.01f, -0.01f, false },
        { justAbove, 0.0f, true },
        { 0.0f, justAbove, true },
        { -justAbove, 0.0f, true },
        { 0.0f, -justAbove, true },
        { notANumberF, notANumberF, false },
        { notANumberF, justAbove, true },
        { infinityF, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        // Nine decimals, because 0.01f and its neighbour print the same with fewer.
        SCOPED_TRACE (juce::String (c.left, 9) + " " + juce::String (c.right, 9));
        Capture capture;
        capture.arm();
        capture.feed (stereo (1, [&c] (int channel, int) { return channel == 0 ? c.left : c.right; }));

        EXPECT_EQ (capture.state(), c.triggers ? CaptureState::recording : CaptureState::armed);
        // While armed, frames go to the ring and not to the word, so the recorded length stays 0
        // until the trigger.
        EXPECT_EQ (capture.processor.recordedLength, c.triggers ? 1 : 0);
    }
}

// The pause is noticed only after 19846 quiet frames, and the word is then cut back to the last
// sound plus the tail. The 300 ms burst gives 13230 + 5292 = 18522 frames. The click would give
// 441 + 5292 = 5733, so the minimum of 8820 applies instead.
TEST (Capture, PauseEndsTheWordKeepingItsFirstPart)
{
    struct Case
    {
        int burst;
        int expectedLength;
    };

    // A word of 300 ms keeps the tail; a 10 ms click still gives the minimum.
    const Case cases[] = {
        { (int) (rate * 0.3), (int) (rate * 0.3) + tail },
        { (int) (rate * 0.01), minimum },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.burst);
        Capture capture;
        capture.arm();

        // A quiet run of hold frames is not yet a pause.
        capture.feed (burstThenSilence (c.burst, hold), 512);
        ASSERT_EQ (capture.state(), CaptureState::recording);

        // This single frame makes the quiet run longer than hold.
        capture.feed (constant (1, 0.0f));
        ASSERT_EQ (capture.state(), CaptureState::captured);
        EXPECT_EQ (capture.processor.recordedLength, c.expectedLength);

        // The last loud sample is still in place, so the cut took only quiet from the end: for the
        // long burst that is sample 13229, with 0.5 + 0.00229.
        EXPECT_EQ (capture.word (0, c.burst - 1), 0.5f + 0.00001f * (float) ((c.burst - 1) % 1000));
        EXPECT_EQ (capture.word (1, c.expectedLength - 1), 0.0f);

        // Once captured, the rest of a block and later blocks leave the word alone.
        capture.feed (constant (300, 0.7f));
        EXPECT_EQ (capture.state(), CaptureState::captured);
        EXPECT_EQ (capture.processor.recordedLength, c.expectedLength);
    }
}

// A frame at exactly 0.0032 still counts as sound and keeps the recording going. So does
// not-a-number, as it doesn't compare below anything.
TEST (Capture, QuietMeansStrictlyBelowTheQuietLevel)
{
    struct Case
    {
        float level;
        bool ends;
    };

    // These levels are all under the trigger level of 0.01, which no longer matters once the
    // recording runs.
    const Case cases[] = {
        { 0.0032f, false },
        { -0.0032f, false },
        { std::nextafter (0.0032f, 0.0f), true },
        { notANumberF, false },
    };

    const int burst = (int) (rate * 0.3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        Capture capture;
        capture.arm();
        // One frame more than hold after the burst, the shortest input that can end the word.
        capture.feed (stereo (burst + hold + 1, [&] (int, int i) { return i < burst ? 0.5f : c.level; }));

        EXPECT_EQ (capture.state(), c.ends ? CaptureState::captured : CaptureState::recording);
    }
}

TEST (Capture, EndsAtEightSecondsLessTheQuietBeyondTheTail)
{
    struct Case
    {
        int quietAtEnd;
        int expectedLength;
    };

    const Case cases[] = {
        { 0, capacity },
        { tail, capacity },
        { tail + 6000, capacity - 6000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quietAtEnd);
        Capture capture;
        capture.arm();

        // Sound past the end too: the block with the last frame ends the capture.
        const auto loudFrames = capacity - c.quietAtEnd;
        capture.feed (
            stereo (capacity + 1000, [&] (int, int i) { return i < loudFrames || i >= capacity ? 0.25f : 0.0f; }),
            4096);

        EXPECT_EQ (capture.state(), CaptureState::captured);
        EXPECT_EQ (capture.processor.recordedLength, c.expectedLength);
        EXPECT_EQ (capture.processor.captureBuffer.getNumSamples(), capacity);
    }
}

// Unlike a pause, a manual stop trims nothing: 100 loud and 19845 quiet frames stay 19945. The
// limit is strict, so 2205 frames are dropped and 2206 are kept.
TEST (Capture, ManualStopKeepsTheWholeRecordingOnlyBeyondFiftyMilliseconds)
{
    struct Case
    {
        int frames;
        int state;
    };

    // A sound, then quiet: a quiet run of hold frames would be trimmed by a pause, not by a stop.
    const Case cases[] = {
        { 1, CaptureState::idle },
        { stopThreshold, CaptureState::idle },
        { stopThreshold + 1, CaptureState::captured },
        { 100 + hold, CaptureState::captured },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        Capture capture;
        capture.arm();
        // At most 100 loud frames, the rest silence: 2206 frames are 100 and 2106, while the
        // one-frame case has no silence.
        capture.feed (burstThenSilence (std::min (100, c.frames), c.frames - std::min (100, c.frames)));
        ASSERT_EQ (capture.state(), CaptureState::recording);
        ASSERT_EQ (capture.processor.recordedLength, c.frames);

        capture.processor.setArmed (false);
        // The stop is carried out before this block's samples are read, so its 64 loud frames
        // don't lengthen the word.
        capture.feed (constant (64, 0.5f));

        EXPECT_EQ (capture.state(), c.state);

        // Only a kept word has a length to check; a dropped one is judged by its idle state alone.
        if (c.state == CaptureState::captured)
        {
            EXPECT_EQ (capture.processor.recordedLength, c.frames);
        }
    }
}

TEST (Capture, CommandsAreTakenOnlyInTheirStates)
{
    // Stop while armed: back to idle, and later sound is not recorded.
    {
        Capture capture;
        capture.arm();
        capture.feed (constant (32, 0.0f));
        capture.processor.setArmed (false);
        capture.feed (constant (32, 0.5f));
        EXPECT_EQ (capture.state(), CaptureState::idle);
        EXPECT_EQ (capture.processor.recordedLength, 0);
    }

    // Arm then stop before the next block: only the stop is seen.
    {
        Capture capture;
        capture.arm();
        capture.processor.setArmed (false);
        capture.feed (constant (32, 0.5f));
        EXPECT_EQ (capture.state(), CaptureState::idle);
        EXPECT_EQ (capture.processor.ringCount, 0);
        EXPECT_EQ (capture.processor.captureCommand.load(), CaptureCommand::none);
    }

    // Arm while recording: the recording goes on from where it was.
    {
        Capture capture;
        capture.arm();
        capture.feed (constant (100, 0.5f));
        capture.arm();
        capture.feed (constant (50, 0.5f));
        EXPECT_EQ (capture.state(), CaptureState::recording);
        EXPECT_EQ (capture.processor.recordedLength, 150);
    }

    // Arm and stop while captured: the word waits unchanged for the timer.
    {
        Capture capture;
        capture.arm();
        capture.feed (burstThenSilence (5000, hold + 1));
        ASSERT_EQ (capture.state(), CaptureState::captured);
        const auto length = capture.processor.recordedLength;

        for (const auto arm : { true, false })
        {
            capture.processor.setArmed (arm);
            capture.feed (constant (200, 0.9f));
            EXPECT_EQ (capture.state(), CaptureState::captured);
            EXPECT_EQ (capture.processor.recordedLength, length);
            EXPECT_EQ (capture.word (0, 0), 0.5f);
            EXPECT_EQ (capture.processor.captureCommand.load(), CaptureCommand::none);
        }
    }
}

TEST (Capture, ArmIsIgnoredWithoutUsableBuffers)
{
    // Before any prepareToPlay, and after one at rates the capture cannot work at.
    const std::optional<double> rates[] = { std::nullopt, 0.0, -44100.0, notANumber, infinity, 2.0e6 };

    for (const auto& sampleRate : rates)
    {
        SCOPED_TRACE (sampleRate.has_value() ? juce::String (*sampleRate) : juce::String ("not prepared"));
        CaldervaneProcessor processor;

        if (sampleRate.has_value())
            processor.prepareToPlay (*sampleRate, 512);

        EXPECT_EQ (processor.captureBuffer.getNumSamples(), 0);

        processor.setArmed (true);
        processConstant (processor, 256, 0.8f);
        EXPECT_EQ (processor.captureState.load(), CaptureState::idle);
        EXPECT_EQ (processor.captureCommand.load(), CaptureCommand::none);

        processor.setArmed (false);
        processConstant (processor, 256, 0.8f);
        EXPECT_EQ (processor.captureState.load(), CaptureState::idle);

        processor.timerCallback();
        EXPECT_EQ (processor.source.getNumSamples(), 0);
    }
}

TEST (Capture, EmptyBlocksChangeNothingAndCommandsWait)
{
    HostedProcessor hosted { 133.0, rate, 512 };
    auto& processor = hosted.processor;

    processor.setArmed (true);
    processor.setPreviewPlaying (true);

    juce::AudioBuffer<float> noSamples (2, 0);
    juce::AudioBuffer<float> noChannels (0, 64);
    processBlock (processor, noSamples);
    processBlock (processor, noChannels);

    EXPECT_EQ (processor.captureState.load(), CaptureState::idle);
    EXPECT_EQ (processor.captureCommand.load(), CaptureCommand::arm);
    EXPECT_EQ (processor.previewCommand.load(), PreviewCommand::play);
    EXPECT_FALSE (processor.hostBpmValid.load());

    processConstant (processor, 1, 0.0f, 1);
    EXPECT_EQ (processor.captureState.load(), CaptureState::armed);
    EXPECT_EQ (processor.captureCommand.load(), CaptureCommand::none);
    EXPECT_EQ (processor.previewCommand.load(), PreviewCommand::none);
    EXPECT_EQ (processor.hostBpm.load(), 133.0);
}

TEST (Capture, ReadsTheFirstTwoChannelsOnly)
{
    // Mono: both capture channels get the one input channel.
    {
        Capture capture;
        capture.arm();
        const auto mono = makeSignal (1, 40, [] (int, int i) { return 0.3f - 0.01f * (float) i; });
        capture.feed (mono);

        ASSERT_EQ (capture.processor.recordedLength, 40);

        for (int i = 0; i < 40; ++i)
        {
            EXPECT_EQ (capture.word (0, i), mono.getSample (0, i));
            EXPECT_EQ (capture.word (1, i), mono.getSample (0, i));
        }
    }

    // Four channels: loud channels 2 and 3 neither trigger nor get recorded.
    {
        Capture capture;
        capture.arm();
        const auto wide = makeSignal (4, 60,
                                      [] (int channel, int i)
                                      {
                                          if (channel >= 2)
                                              return 0.9f;

                                          return i < 20 ? 0.0f : (channel == 0 ? 0.001f * (float) i : -0.5f);
                                      });
        capture.feed (wide);

        // The 20 quiet frames are the pre-roll, frame 20 triggers on channel 0.
        ASSERT_EQ (capture.state(), CaptureState::recording);
        ASSERT_EQ (capture.processor.recordedLength, 60);

        for (int k = 0; k < 60; ++k)
        {
            EXPECT_EQ (capture.word (0, k), wide.getSample (0, k));
            EXPECT_EQ (capture.word (1, k), wide.getSample (1, k));
        }
    }
}

// Only a finished word outlives prepareToPlay. An armed or recording capture goes back to idle
// with its ring and length cleared, and sound that follows is ignored until it is armed again.
TEST (Capture, PrepareToPlayAbandonsACaptureThatIsNotFinished)
{
    for (const auto captured : { false, true })
    {
        SCOPED_TRACE (captured ? "recording" : "armed");
        Capture capture;
        capture.arm();
        // Despite the flag's name, 100 loud frames only bring the capture to recording, and 100
        // silent ones leave it armed.
        capture.feed (constant (100, captured ? 0.5f : 0.0f));
        ASSERT_EQ (capture.state(), captured ? CaptureState::recording : CaptureState::armed);

        capture.processor.prepareToPlay (rate, 512);
        EXPECT_EQ (capture.state(), CaptureState::idle);
        EXPECT_EQ (capture.processor.recordedLength, 0);
        EXPECT_EQ (capture.processor.ringCount, 0);

        capture.feed (constant (100, 0.5f));
        EXPECT_EQ (capture.state(), CaptureState::idle);

        capture.processor.timerCallback();
        EXPECT_EQ (capture.processor.source.getNumSamples(), 0);
    }
}

TEST (Capture, PrepareToPlayKeepsPendingCommandsAndTheHostTempo)
{
    HostedProcessor hosted { 111.0, rate, 512 };
    auto& processor = hosted.processor;
    processConstant (processor, 16);

    processor.setArmed (true);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.captureCommand.load(), CaptureCommand::arm);
    EXPECT_EQ (processor.hostBpm.load(), 111.0);
    EXPECT_TRUE (processor.hostBpmValid.load());
    EXPECT_EQ (processor.captureBuffer.getNumSamples(), (int) (48000.0 * 8.0));
    EXPECT_EQ (processor.preRoll.getNumSamples(), (int) (48000.0 * 0.08));

    processConstant (processor, 16);
    EXPECT_EQ (processor.captureState.load(), CaptureState::armed);

    // Below 800 Hz the ring keeps its floor of 64 frames.
    processor.prepareToPlay (500.0, 512);
    EXPECT_EQ (processor.preRoll.getNumSamples(), 64);
    EXPECT_EQ (processor.captureBuffer.getNumSamples(), 4000);
}

// A captured word that the timer hasn't taken yet must come through a change of rate whole,
// together with the rate it was recorded at.
TEST (Capture, FinishedWordSurvivesPrepareToPlayAtItsRecordedRate)
{
    Capture capture (48000.0);
    capture.arm();

    const auto word = burstThenSilence ((int) (48000.0 * 0.25), 2000);
    capture.feed (word);
    // Stopped by hand, so all 14000 frames stay; the 2000 silent ones are too few for a pause.
    capture.processor.setArmed (false);
    capture.feed (constant (16, 0.0f));
    ASSERT_EQ (capture.state(), CaptureState::captured);
    ASSERT_EQ (capture.processor.recordedLength, word.getNumSamples());

    capture.processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (capture.state(), CaptureState::captured);
    EXPECT_EQ (capture.processor.recordedLength, word.getNumSamples());

    capture.processor.timerCallback();

    EXPECT_EQ (capture.state(), CaptureState::idle);
    // The word's own rate, not the one now in use: taken as 44100 Hz, the 14000 frames would last
    // about 317 ms instead of 292 ms.
    EXPECT_EQ (capture.processor.sourceSampleRate, 48000.0);
    ASSERT_EQ (capture.processor.source.getNumSamples(), word.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < word.getNumSamples(); ++i)
            ASSERT_EQ (capture.processor.source.getSample (channel, i), word.getSample (channel, i)) << i;

    // The next capture runs at the new rate, in a buffer sized for it.
    EXPECT_EQ (capture.processor.captureBuffer.getNumSamples(), (int) (44100.0 * 8.0));
    capture.arm();
    capture.feed (burstThenSilence (3000, (int) (44100.0 * 0.45) + 1));
    ASSERT_EQ (capture.state(), CaptureState::captured);
    // 3000 + 5292 frames would be 8292, so the minimum of 8820 applies, worked out at the new
    // rate.
    EXPECT_EQ (capture.processor.recordedLength, (int) (44100.0 * 0.2));

    capture.processor.timerCallback();
    EXPECT_EQ (capture.processor.sourceSampleRate, 44100.0);
}

TEST (Capture, TimerTakesTheWordAndRendersItInTheSameTick)
{
    Capture capture;
    capture.processor.apvts.state.setProperty (Keys::sourcePath, "/somewhere/old.wav", nullptr);
    capture.processor.timerCallback();
    const auto renders = capture.processor.renderCounter;

    // Not-a-number samples are recorded as they come and cleaned out of the source.
    const auto burst = (int) (rate * 0.3);
    auto signal = burstThenSilence (burst, hold + 1);
    signal.setSample (0, 1000, notANumberF);
    signal.setSample (1, 2000, infinityF);

    capture.arm();
    capture.feed (signal);
    ASSERT_EQ (capture.state(), CaptureState::captured);
    ASSERT_EQ (capture.processor.recordedLength, burst + tail);
    EXPECT_TRUE (std::isnan (capture.word (0, 1000)));

    capture.processor.setPreviewPlaying (true);
    capture.feed (constant (16, 0.0f));
    capture.processor.timerCallback();

    auto& processor = capture.processor;
    EXPECT_EQ (capture.state(), CaptureState::idle);
    EXPECT_EQ (processor.sourceSampleRate, rate);
    ASSERT_EQ (processor.source.getNumChannels(), 2);
    ASSERT_EQ (processor.source.getNumSamples(), burst + tail);

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < burst + tail; ++i)
        {
            const auto recorded = signal.getSample (channel, i);
            const auto expected = std::isfinite (recorded) ? recorded : 0.0f;
            ASSERT_EQ (processor.source.getSample (channel, i), expected) << channel << " " << i;
        }
    }

    EXPECT_TRUE (processor.sourceName.matchesWildcard ("capture ??.??.??", false)) << processor.sourceName;
    EXPECT_TRUE (processor.sourceName.substring (8).removeCharacters (".").containsOnly ("0123456789"));
    EXPECT_FALSE (processor.apvts.state.hasProperty (Keys::sourcePath));

    // One render in the same tick, published as the preview; the old word's preview is stopped.
    EXPECT_EQ (processor.renderCounter, renders + 1);
    ASSERT_NE (processor.result.buffer, nullptr);
    EXPECT_GT (processor.result.length, 0);
    EXPECT_EQ (processor.preview->buffer, processor.result.buffer);
    EXPECT_EQ (processor.previewCommand.load(), PreviewCommand::stop);
    EXPECT_FALSE (processor.needsRender.load());

    // The next tick has nothing to take and nothing to render.
    processor.timerCallback();
    EXPECT_EQ (processor.renderCounter, renders + 1);
}
