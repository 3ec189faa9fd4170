#include "AllocationCounting.h"
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace proctest;

namespace
{
    // Written and read through volatile, so the compiler can neither drop nor merge the allocations.
    void* volatile sink = nullptr;

    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;

    /** A processor in a host: a play head with a tempo, one block buffer made up front. Only the
        processBlock calls are counted; everything a message thread does runs in between. */
    struct AudioThread : HostedProcessor
    {
        AudioThread()
            : HostedProcessor (126.0, rate, blockSize)
        {
        }

        /** Processes blocks of input made by fill (block, index) and returns the allocation calls. */
        template <typename Fill>
        std::int64_t run (int numBlocks, Fill&& fill)
        {
            std::int64_t total = 0;

            for (int b = 0; b < numBlocks; ++b)
            {
                fill (block, b);
                total += allocationcounting::callsDuring ([this] { processor.processBlock (block, midi); });
            }

            return total;
        }

        std::int64_t runConstant (int numBlocks, float value)
        {
            return run (numBlocks,
                        [value] (juce::AudioBuffer<float>& buffer, int)
                        {
                            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value,
                                                                   buffer.getNumSamples());
                        });
        }

        std::int64_t runSine (int numBlocks, float level)
        {
            return run (numBlocks,
                        [level] (juce::AudioBuffer<float>& buffer, int b)
                        {
                            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                                for (int i = 0; i < buffer.getNumSamples(); ++i)
                                    buffer.setSample (channel, i,
                                                      level * std::sin (0.05f * (float) (b * blockSize + i)));
                        });
        }

        juce::AudioBuffer<float> block { 2, blockSize };
        juce::MidiBuffer midi;
    };
}  // namespace

TEST (AllocationCounting, CountsEveryKindOfAllocationOnTheCountingThreadOnly)
{
    using Fn = void (*)();

    const std::pair<const char*, Fn> cases[] = {
        { "new",
          []
          {
              sink = ::operator new (24);
              ::operator delete (sink);
          } },
        { "new[]",
          []
          {
              sink = ::operator new[] (24);
              ::operator delete[] (sink);
          } },
        { "sized delete",
          []
          {
              sink = ::operator new (24);
              ::operator delete (sink, 24);
          } },
        { "nothrow new",
          []
          {
              sink = ::operator new (24, std::nothrow);
              ::operator delete (sink, std::nothrow);
          } },
        { "aligned new",
          []
          {
              sink = ::operator new (64, std::align_val_t (64));
              ::operator delete (sink, std::align_val_t (64));
          } },
        { "malloc",
          []
          {
              sink = std::malloc (24);
              std::free (sink);
          } },
        { "calloc",
          []
          {
              sink = std::calloc (3, 8);
              std::free (sink);
          } },
        { "realloc",
          []
          {
              sink = std::realloc (nullptr, 24);
              sink = std::realloc (sink, 4096);
              std::free (sink);
          } },
        { "aligned_alloc",
          []
          {
              sink = std::aligned_alloc (64, 128);
              std::free (sink);
          } },
        { "make_shared", [] { sink = std::make_shared<juce::AudioBuffer<float>> (2, 16).get(); } },
        { "a buffer that grows",
          []
          {
              juce::AudioBuffer<float> buffer (2, 16);
              buffer.setSize (2, 8192, true);
          } },
        { "a string",
          []
          {
              juce::String text ("capture ");
              text << 12;
              sink = &text;
          } },
    };

    for (const auto& [name, fn] : cases)
        EXPECT_GE (allocationcounting::callsDuring (fn), 2) << name;

    // Calls from the processor's own compiled code are seen too.
    CaldervaneProcessor processor;
    EXPECT_GT (allocationcounting::callsDuring ([&processor] { processor.prepareToPlay (48000.0, 512); }), 0);

    // Between regions nothing is counted, and another thread's calls never are.
    EXPECT_EQ (allocationcounting::callsDuring ([] {}), 0);

    std::thread other (
        []
        {
            sink = std::malloc (24);
            std::free (sink);
        });
    EXPECT_EQ (allocationcounting::callsDuring ([&other] { other.join(); }), 0);
}

TEST (AudioThreadAllocation, ProcessBlockNeitherAllocatesNorFrees)
{
    AudioThread audio;
    auto& processor = audio.processor;

    // Capture: the ring fills and wraps while armed, the sound triggers, a pause ends the word.
    processor.setArmed (true);
    EXPECT_EQ (audio.runConstant (30, 0.001f), 0) << "armed";
    ASSERT_EQ (processor.captureState.load(), CaptureState::armed);

    EXPECT_EQ (audio.runSine (60, 0.5f), 0) << "recording";
    ASSERT_EQ (processor.captureState.load(), CaptureState::recording);

    EXPECT_EQ (audio.runConstant (100, 0.0f), 0) << "pause";
    ASSERT_EQ (processor.captureState.load(), CaptureState::captured);

    // The timer takes the word and publishes its riser; blocks hand it over and play it.
    processor.timerCallback();
    ASSERT_NE (processor.result.buffer, nullptr);
    EXPECT_EQ (audio.runConstant (2, 0.0f), 0) << "hand-over";
    processor.setPreviewPlaying (true);
    EXPECT_EQ (audio.runSine (20, 0.1f), 0) << "playback";
    ASSERT_TRUE (processor.previewPlaying.load());

    // New renders between blocks: the audio thread lets go of the preview it played.
    for (int i = 0; i < 4; ++i)
    {
        setParameter (processor, ParamIDs::swell, 0.2f + 0.15f * (float) i);
        processor.timerCallback();
        EXPECT_EQ (audio.runSine (3, 0.1f), 0) << "render " << i;
    }

    ASSERT_TRUE (processor.previewPlaying.load());

    // Previews published directly, at another rate, shorter than the position, and empty.
    processor.sourceSampleRate = 48000.0;
    processor.publishPreview (makePreview (40000));
    EXPECT_EQ (audio.runSine (3, 0.1f), 0) << "preview at 48000 Hz";
    processor.publishPreview (makePreview (300));
    EXPECT_EQ (audio.runSine (3, 0.1f), 0) << "shorter preview";
    processor.publishPreview (nullptr);
    EXPECT_EQ (audio.runSine (3, 0.1f), 0) << "empty preview";
    ASSERT_FALSE (processor.previewPlaying.load());

    processor.sourceSampleRate = 22050.0;
    processor.publishPreview (makePreview (3000));
    processor.setPreviewPlaying (true);
    EXPECT_EQ (audio.runSine (30, 0.1f), 0) << "playing to the end";
    ASSERT_FALSE (processor.previewPlaying.load());

    // Commands: restart, stop, and a capture stopped by hand while a preview plays.
    processor.setPreviewPlaying (true);
    EXPECT_EQ (audio.runSine (2, 0.1f), 0) << "restart";
    processor.setArmed (true);
    EXPECT_EQ (audio.runSine (20, 0.5f), 0) << "second capture";
    processor.setArmed (false);
    processor.setPreviewPlaying (false);
    EXPECT_EQ (audio.runSine (2, 0.5f), 0) << "stops";
    ASSERT_EQ (processor.captureState.load(), CaptureState::captured);

    // The host tempo changes and vanishes.
    audio.head.bpm = 90.0;
    EXPECT_EQ (audio.runConstant (2, 0.0f), 0) << "tempo";
    audio.head.bpm.reset();
    EXPECT_EQ (audio.runConstant (2, 0.0f), 0) << "no tempo";
    EXPECT_EQ (processor.hostBpm.load(), 90.0);
}

TEST (AudioThreadAllocation, CaptureAtTheEightSecondCapNeitherAllocatesNorFrees)
{
    AudioThread audio;
    audio.processor.setArmed (true);

    EXPECT_EQ (audio.runConstant ((int) (rate * 8.0) / blockSize + 2, 0.3f), 0);
    EXPECT_EQ (audio.processor.captureState.load(), CaptureState::captured);
}

TEST (AudioThreadAllocation, ParameterAutomationFromTheAudioThreadNeitherAllocatesNorFrees)
{
    AudioThread audio;
    auto& processor = audio.processor;
    processor.timerCallback();

    // Each parameter once first: JUCE calls the listeners on a parameter's first change even when
    // its value stays, so every later change here is a real one.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue());

    std::int64_t calls = 0;

    for (int step = 0; step < 40; ++step)
    {
        calls += allocationcounting::callsDuring (
            [&processor, step]
            {
                for (auto* parameter : processor.getParameters())
                {
                    const auto tenths = (step * 7 + parameter->getParameterIndex() * 3) % 11;
                    parameter->setValueNotifyingHost ((float) tenths / 10.0f);
                }
            });

        calls += audio.runConstant (1, 0.0f);
    }

    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (processor.needsRender.load());
}

TEST (AudioThreadAllocation, CountsAFreeMadeInsideProcessBlock)
{
    // The retired list is what keeps the audio thread's release from being the last one. Emptied
    // behind its back, the block that moves to the next preview frees the old one, and is caught.
    AudioThread audio;
    audio.processor.publishPreview (makePreview (1000));
    audio.runConstant (1, 0.0f);
    audio.processor.publishPreview (makePreview (1000));
    audio.processor.retiredPreviews.clear();

    EXPECT_GT (audio.runConstant (1, 0.0f), 0);
}
