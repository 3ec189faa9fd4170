#include "BufferOperations.h"
#include "DelayRender.h"
#include "Filters.h"
#include "FinishingSteps.h"
#include "InstructionSets.h"
#include "PlainRender.h"
#include "ReverbNetwork.h"
#include "RiserRender.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>

// The renderer against the plain one-sample-at-a-time form of every step: the samples must be the same
// bit for bit, under every instruction set that the CPU runs.

using namespace testsignals;

namespace
{
    using Buffer = juce::AudioBuffer<float>;

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    const InstructionSet everySet[] = { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2 };

    std::string nameOf (InstructionSet set)
    {
        switch (set)
        {
            case InstructionSet::portable: return "portable";
            case InstructionSet::sse2: return "sse2";
            case InstructionSet::avx2: return "avx2";
        }

        return "unknown";
    }

    /** Renders use the given set while this lives and the CPU's best one again afterwards. */
    struct InstructionSetInUse
    {
        explicit InstructionSetInUse (InstructionSet set) { useInstructionSet (set); }
        ~InstructionSetInUse() { useInstructionSet (bestInstructionSet()); }

        InstructionSetInUse (const InstructionSetInUse&) = delete;
        InstructionSetInUse& operator= (const InstructionSetInUse&) = delete;
    };

    bool cpuRuns (InstructionSet set)
    {
        return (int) set <= (int) bestInstructionSet();
    }

    /** The same shape and the same bytes in every sample. A NaN on either side fails, and so do two
        silent buffers: silence on both sides proves nothing about the arithmetic. */
    ::testing::AssertionResult sameSamples (const Buffer& fast, const Buffer& plain)
    {
        if (fast.getNumChannels() != plain.getNumChannels() || fast.getNumSamples() != plain.getNumSamples())
            return ::testing::AssertionFailure()
                   << "fast " << fast.getNumChannels() << " x " << fast.getNumSamples() << " samples, plain "
                   << plain.getNumChannels() << " x " << plain.getNumSamples();

        bool anySound = false;

        for (int channel = 0; channel < fast.getNumChannels(); ++channel)
        {
            const float* fastSamples = fast.getReadPointer (channel);
            const float* plainSamples = plain.getReadPointer (channel);

            for (int i = 0; i < fast.getNumSamples(); ++i)
            {
                if (std::isnan (fastSamples[i]) || std::isnan (plainSamples[i])
                    || std::memcmp (fastSamples + i, plainSamples + i, sizeof (float)) != 0)
                    return ::testing::AssertionFailure()
                           << "channel " << channel << ", sample " << i << ": fast " << std::setprecision (9)
                           << fastSamples[i] << ", plain " << plainSamples[i];

                anySound = anySound || fastSamples[i] != 0.0f;
            }
        }

        if (! anySound)
            return ::testing::AssertionFailure() << "both silent: nothing was compared";

        return ::testing::AssertionSuccess();
    }

    /** 80 ms of a decaying tone under decaying noise, with a click a third of the way in; the two
        channels differ. */
    Buffer shortWord (double sampleRate)
    {
        const int n = (int) (sampleRate * 0.08);
        auto word = sineBurst (2, n, sampleRate, 330.0, 0.04, 0.6f, 1.1);
        const auto noise = noiseBurst (2, n, sampleRate, 0.03, 0.1f, 77);

        for (int channel = 0; channel < 2; ++channel)
        {
            word.addFrom (channel, 0, noise, channel, 0, n);
            word.setSample (channel, n / 3, 0.9f);
        }

        return word;
    }

    std::string describe (const RiserSettings& settings)
    {
        return "mode " + std::to_string (settings.mode) + ", count " + std::to_string (settings.count) + ", grid "
               + std::to_string (settings.grid) + (settings.dotted ? " dotted" : "")
               + (settings.triplet ? " triplet" : "") + ", " + std::to_string (settings.bpm) + " BPM, "
               + characterName (settings.character) + ", swell " + std::to_string (settings.swell) + ", tone "
               + std::to_string (settings.tone) + ", width " + std::to_string (settings.width) + ", drive "
               + std::to_string (settings.drive) + (settings.includeWord ? ", word included" : "") + ", level "
               + std::to_string (settings.levelDb);
    }

    ::testing::AssertionResult sameRiser (const Buffer& word, double sampleRate, const RiserSettings& settings)
    {
        return sameSamples (renderRiser (word, sampleRate, settings), plain::renderRiser (word, sampleRate, settings))
               << " (" << describe (settings) << " at " << sampleRate << " Hz)";
    }

    //==============================================================================
    class PlainFormOverEverySetting : public ::testing::TestWithParam<std::tuple<InstructionSet, double>>
    {
    };

    TEST_P (PlainFormOverEverySetting, TheRenderGivesThePlainFormsSamples)
    {
        const auto set = std::get<0> (GetParam());
        const auto sampleRate = std::get<1> (GetParam());

        if (! cpuRuns (set))
            GTEST_SKIP() << "this CPU does not run " << nameOf (set);

        const InstructionSetInUse inUse (set);
        const auto word = shortWord (sampleRate);

        for (const int mode : { RiserMode::reverb, RiserMode::delay })
            for (int character = RiserCharacter::classic; character < RiserCharacter::numChoices; ++character)
                for (const float drive : { 0.0f, 0.3f })
                    for (const float tone : { 0.0f, 0.5f })
                        for (const bool includeWord : { false, true })
                            for (const int count : { 1, 16 })
                            {
                                // Short grid steps keep the build-ups short: 12.5 ms to 200 ms.
                                RiserSettings settings;
                                settings.mode = mode;
                                settings.count = count;
                                settings.grid = RiserGrid::thirtySecond;
                                settings.bpm = 600.0;
                                settings.character = character;
                                settings.drive = drive;
                                settings.tone = tone;
                                settings.includeWord = includeWord;
                                EXPECT_TRUE (sameRiser (word, sampleRate, settings));
                            }
    }

    INSTANTIATE_TEST_SUITE_P (EverySetAndRate, PlainFormOverEverySetting,
                              ::testing::Combine (::testing::ValuesIn (everySet),
                                                  ::testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 192000.0,
                                                                     384000.0)),
                              [] (const auto& instance) {
                                  return nameOf (std::get<0> (instance.param)) + "_"
                                         + std::to_string ((int) std::get<1> (instance.param)) + "Hz";
                              });

    //==============================================================================
    /** Whole renders with longer build-ups and words, the other controls and words that need cleaning. */
    struct RenderCase
    {
        const char* name;
        double sampleRate;
        std::function<Buffer (double sampleRate)> word;
        std::function<void (RiserSettings&)> settings;
    };

    Buffer withNonFiniteSamples (Buffer word)
    {
        word.setSample (0, 10, notANumber);
        word.setSample (1, word.getNumSamples() / 2, infinity);
        word.setSample (0, word.getNumSamples() - 1, -infinity);
        return word;
    }

    Buffer threeChannels (const Buffer& word)
    {
        Buffer result (3, word.getNumSamples());

        for (int channel = 0; channel < 3; ++channel)
            result.copyFrom (channel, 0, word, channel % 2, 0, word.getNumSamples());

        return result;
    }

    class PlainFormOfOtherRenders : public ::testing::TestWithParam<InstructionSet>
    {
    };

    TEST_P (PlainFormOfOtherRenders, TheRenderGivesThePlainFormsSamples)
    {
        if (! cpuRuns (GetParam()))
            GTEST_SKIP() << "this CPU does not run " << nameOf (GetParam());

        const InstructionSetInUse inUse (GetParam());
        const auto longWord = [] (double sampleRate)
        { return sineWithNoise ((int) (sampleRate * 1.5), sampleRate, 220.0, 0.7, 0.1f, 99); };

        const RenderCase cases[] = {
            { "defaults, REVERB", 48000.0, shortWord, [] (RiserSettings&) {} },
            { "defaults, DELAY", 48000.0, shortWord, [] (RiserSettings& s) { s.mode = RiserMode::delay; } },
            { "1.5 s word, REVERB", 44100.0, longWord,
              [] (RiserSettings& s)
              {
                  s.includeWord = true;
                  s.drive = 0.3f;
                  s.tone = 0.5f;
              } },
            { "1.5 s word, DELAY, PING-PONG", 44100.0, longWord,
              [] (RiserSettings& s)
              {
                  s.mode = RiserMode::delay;
                  s.character = RiserCharacter::pingPong;
                  s.includeWord = true;
              } },
            { "dotted 1/8 at 90 BPM x 3, PING-PONG", 48000.0, shortWord,
              [] (RiserSettings& s)
              {
                  s.grid = RiserGrid::eighth;
                  s.dotted = true;
                  s.bpm = 90.0;
                  s.count = 3;
                  s.character = RiserCharacter::pingPong;
              } },
            { "triplet 1/16 x 5, TREMOLO, DELAY", 44100.0, shortWord,
              [] (RiserSettings& s)
              {
                  s.triplet = true;
                  s.count = 5;
                  s.character = RiserCharacter::tremolo;
                  s.mode = RiserMode::delay;
              } },
            { "swell 0, width 0, tone -1, level -24, CHORUS", 48000.0, shortWord,
              [] (RiserSettings& s)
              {
                  s.swell = 0.0f;
                  s.width = 0.0f;
                  s.tone = -1.0f;
                  s.levelDb = -24.0f;
                  s.character = RiserCharacter::chorus;
              } },
            { "swell 1, width 2, drive 1, PHONE, DELAY", 48000.0, shortWord,
              [] (RiserSettings& s)
              {
                  s.swell = 1.0f;
                  s.width = 2.0f;
                  s.drive = 1.0f;
                  s.character = RiserCharacter::phone;
                  s.mode = RiserMode::delay;
              } },
            { "settings out of range", 48000.0, shortWord,
              [] (RiserSettings& s)
              {
                  s.count = 40;
                  s.bpm = 5000.0;
                  s.swell = 3.0f;
                  s.tone = -7.0f;
                  s.width = notANumber;
                  s.drive = 2.0f;
                  s.levelDb = 12.0f;
              } },
            { "mode 2 and character 9", 48000.0, shortWord,
              [] (RiserSettings& s)
              {
                  s.mode = 2;
                  s.character = 9;
              } },
            { "NaN and infinities in the word, REVERB", 48000.0,
              [] (double sampleRate) { return withNonFiniteSamples (shortWord (sampleRate)); },
              [] (RiserSettings& s) { s.includeWord = true; } },
            { "NaN and infinities in the word, DELAY", 48000.0,
              [] (double sampleRate) { return withNonFiniteSamples (shortWord (sampleRate)); },
              [] (RiserSettings& s)
              {
                  s.includeWord = true;
                  s.mode = RiserMode::delay;
              } },
            { "a word flagged as cleared", 48000.0,
              [] (double sampleRate) { return flaggedClearCopy (shortWord (sampleRate)); },
              [] (RiserSettings& s) { s.includeWord = true; } },
            { "a word of three channels", 48000.0,
              [] (double sampleRate) { return threeChannels (shortWord (sampleRate)); },
              [] (RiserSettings& s)
              {
                  s.includeWord = true;
                  s.character = RiserCharacter::chorus;
              } },
            { "a word of one sample, DELAY", 48000.0, [] (double) { return dc (2, 1, 0.5f); },
              [] (RiserSettings& s)
              {
                  s.includeWord = true;
                  s.mode = RiserMode::delay;
                  s.count = 3;
              } },
        };

        for (const auto& renderCase : cases)
        {
            RiserSettings settings;
            renderCase.settings (settings);
            EXPECT_TRUE (sameRiser (renderCase.word (renderCase.sampleRate), renderCase.sampleRate, settings))
                << renderCase.name;
        }
    }

    INSTANTIATE_TEST_SUITE_P (EverySet, PlainFormOfOtherRenders, ::testing::ValuesIn (everySet),
                              [] (const auto& instance) { return nameOf (instance.param); });

    //==============================================================================
    // Each step alone, so that a mismatch names the step.

    /** Calls step (args...) and, for a step that makes a new buffer, keeps that buffer. */
    template <typename Step, typename... Args>
    void runStep (Buffer& buffer, Step&& step, Args&&... args)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Step, Args...>, Buffer>)
            buffer = step (std::forward<Args> (args)...);
        else
            step (std::forward<Args> (args)...);
    }

    // The step of that name from the renderer and from the plain form, with the same arguments.
#define CALDERVANE_BOTH_FORMS(step, ...)                                                             \
 [] (Buffer& buffer, [[maybe_unused]] double sampleRate) { runStep (buffer, ::step, __VA_ARGS__); }, \
     [] (Buffer& buffer, [[maybe_unused]] double sampleRate) { runStep (buffer, plain::step, __VA_ARGS__); }

    RiserSettings stepSettings (int character)
    {
        RiserSettings settings;
        settings.count = 5;
        settings.swell = 0.7f;
        settings.character = character;
        return settings;
    }

    template <typename OnePole>
    void runOnePole (Buffer& buffer, double sampleRate)
    {
        OnePole lowPass;
        lowPass.setup (sampleRate, 2500.0f);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            lowPass.state = 0.0f;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, lowPass.process (buffer.getSample (channel, i)));
        }
    }

    template <typename Biquad, bool highPass>
    void runBiquad (Buffer& buffer, double sampleRate)
    {
        Biquad section;
        section.setup (sampleRate, highPass ? 300.0 : 5000.0, 0.9, highPass);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            section.reset();

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, section.process (buffer.getSample (channel, i)));
        }
    }

    template <typename Allpass>
    void runAllpass (Buffer& buffer, double sampleRate)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            Allpass section;
            section.setup (sampleRate, 4.7, 0.62f);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, section.process (buffer.getSample (channel, i)));
        }
    }

    /** The left channel into the network, its stereo output over both channels. */
    template <typename ReverbNetwork>
    void runNetwork (Buffer& buffer, double sampleRate)
    {
        ReverbNetwork network;
        network.prepare (sampleRate, 0.8, 0.6f, 6000.0f);
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            network.processSample (left[i], left[i], right[i]);
    }

    struct StepCase
    {
        const char* name;
        std::function<void (Buffer&, double)> fast;
        std::function<void (Buffer&, double)> plain;
        bool nonFiniteInput = false;
    };

    class PlainFormOfEachStep : public ::testing::TestWithParam<InstructionSet>
    {
    };

    TEST_P (PlainFormOfEachStep, EveryStepGivesThePlainFormsSamples)
    {
        if (! cpuRuns (GetParam()))
            GTEST_SKIP() << "this CPU does not run " << nameOf (GetParam());

        const InstructionSetInUse inUse (GetParam());

        const StepCase steps[] = {
            { "OnePole", runOnePole<::OnePole>, runOnePole<plain::OnePole> },
            { "Biquad low-pass", runBiquad<::Biquad, false>, runBiquad<plain::Biquad, false> },
            { "Biquad high-pass", runBiquad<::Biquad, true>, runBiquad<plain::Biquad, true> },
            { "Allpass", runAllpass<::Allpass>, runAllpass<plain::Allpass> },
            { "ReverbNetwork", runNetwork<::ReverbNetwork>, runNetwork<plain::ReverbNetwork> },
            { "renderReverb", CALDERVANE_BOTH_FORMS (renderReverb, buffer, sampleRate, (int) (sampleRate * 0.2),
                                                     stepSettings (RiserCharacter::classic)) },
            { "renderDelay", CALDERVANE_BOTH_FORMS (renderDelay, buffer, sampleRate, (int) (sampleRate * 0.03),
                                                    stepSettings (RiserCharacter::classic)) },
            { "renderDelay, PING-PONG",
              CALDERVANE_BOTH_FORMS (renderDelay, buffer, sampleRate, (int) (sampleRate * 0.03),
                                     stepSettings (RiserCharacter::pingPong)) },
            { "applyPhone", CALDERVANE_BOTH_FORMS (applyPhone, buffer, sampleRate) },
            { "applyChorus", CALDERVANE_BOTH_FORMS (applyChorus, buffer, sampleRate) },
            { "applyTremolo", CALDERVANE_BOTH_FORMS (applyTremolo, buffer, buffer.getNumSamples() / 2, 1001) },
            { "applyPingPong",
              CALDERVANE_BOTH_FORMS (applyPingPong, buffer, sampleRate, buffer.getNumSamples() * 2 / 3, 701) },
            { "applyHighPass", CALDERVANE_BOTH_FORMS (applyHighPass, buffer, sampleRate, 80.0) },
            { "applyTone up", CALDERVANE_BOTH_FORMS (applyTone, buffer, sampleRate, 0.5f) },
            { "applyTone down", CALDERVANE_BOTH_FORMS (applyTone, buffer, sampleRate, -0.8f) },
            { "applyDrive", CALDERVANE_BOTH_FORMS (applyDrive, buffer, 0.3f) },
            { "applyWidth", CALDERVANE_BOTH_FORMS (applyWidth, buffer, 1.7f) },
            { "applyFades", CALDERVANE_BOTH_FORMS (applyFades, buffer, (int) (sampleRate * 0.01), 333) },
            { "sanitize", CALDERVANE_BOTH_FORMS (sanitize, buffer), true },
            { "normaliseToDb", CALDERVANE_BOTH_FORMS (normaliseToDb, buffer, -3.0f) },
            { "reverseChannels", CALDERVANE_BOTH_FORMS (reverseChannels, buffer) },
        };

        // 192 kHz takes the reverb's reads past the spare samples of its lines, where they wrap.
        for (const double sampleRate : { 48000.0, 192000.0 })
        {
            auto input = sineWithNoise ((int) (sampleRate * 0.25), sampleRate, 440.0, 1.3, 0.2f, 4321);

            for (const auto& step : steps)
            {
                auto fast = step.nonFiniteInput ? withNonFiniteSamples (input) : input;
                auto plainForm = fast;
                step.fast (fast, sampleRate);
                step.plain (plainForm, sampleRate);
                EXPECT_TRUE (sameSamples (fast, plainForm)) << step.name << " at " << sampleRate << " Hz";
            }
        }
    }

#undef CALDERVANE_BOTH_FORMS

    INSTANTIATE_TEST_SUITE_P (EverySet, PlainFormOfEachStep, ::testing::ValuesIn (everySet),
                              [] (const auto& instance) { return nameOf (instance.param); });
}
