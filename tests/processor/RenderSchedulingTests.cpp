#include "WordProcessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace proctest;

// When the processor's timer renders the riser, and what the result it publishes holds.
TEST (Render, FirstTickWithoutASourceRendersTheEmptyResultOnce)
{
    WordProcessor w;
    EXPECT_EQ (w.tick(), 1);

    const auto& result = w.processor.result;
    EXPECT_EQ (result.renderGeneration, 1);
    EXPECT_EQ (result.buffer, nullptr);
    EXPECT_TRUE (result.description.isEmpty());
    EXPECT_TRUE (result.overview.empty());
    EXPECT_EQ (result.length, 0);
    EXPECT_EQ (result.stepSamples, 1);
    EXPECT_EQ (result.buildSamples, 0);
    EXPECT_EQ (w.processor.preview->buffer, nullptr);
    EXPECT_TRUE (w.changes.sent());

    EXPECT_EQ (w.tick(), 0);
    EXPECT_FALSE (w.changes.sent());
}

TEST (Render, DescriptionNamesModeCountGridCharacterAndTempo)
{
    struct Case
    {
        std::vector<std::pair<juce::String, float>> parameters;
        const char* expected;
    };

    const Case cases[] = {
        { {}, "REVERB 8x1/16 CLASSIC 140bpm" },
        { { { ParamIDs::mode, 1.0f }, { ParamIDs::count, 3.0f }, { ParamIDs::grid, 1.0f } },
          "DELAY 3x1/8 CLASSIC 140bpm" },
        { { { ParamIDs::dot, 1.0f } }, "REVERB 8x1/16d CLASSIC 140bpm" },
        { { { ParamIDs::trip, 1.0f } }, "REVERB 8x1/16t CLASSIC 140bpm" },
        { { { ParamIDs::grid, 0.0f }, { ParamIDs::count, 1.0f }, { ParamIDs::character, 1.0f } },
          "REVERB 1x1/4 PHONE 140bpm" },
        { { { ParamIDs::grid, 3.0f }, { ParamIDs::count, 16.0f }, { ParamIDs::character, 2.0f } },
          "REVERB 16x1/32 CHORUS 140bpm" },
        { { { ParamIDs::mode, 1.0f }, { ParamIDs::character, 3.0f }, { ParamIDs::trip, 1.0f } },
          "DELAY 8x1/16t TREMOLO 140bpm" },
        { { { ParamIDs::character, 4.0f } }, "REVERB 8x1/16 PING-PONG 140bpm" },
        { { { ParamIDs::bpm, 140.5f } }, "REVERB 8x1/16 CLASSIC 140bpm" },  // halves to even
        { { { ParamIDs::bpm, 141.5f } }, "REVERB 8x1/16 CLASSIC 142bpm" },
        { { { ParamIDs::bpm, 60.0f } }, "REVERB 8x1/16 CLASSIC 60bpm" },
        { { { ParamIDs::bpm, 200.0f } }, "REVERB 8x1/16 CLASSIC 200bpm" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        WordProcessor w;
        ASSERT_TRUE (w.load ("word.wav", smallWord()));

        for (const auto& [id, value] : c.parameters)
            setParameter (w.processor, id, value);

        EXPECT_EQ (w.tick(), 1);
        EXPECT_EQ (w.processor.result.description, c.expected);
    }
}

TEST (Render, StepAndBuildSamplesFollowTheWordRate)
{
    struct Case
    {
        double sampleRate;
        std::vector<std::pair<juce::String, float>> parameters;
        int stepSamples, buildSamples;
    };

    const Case cases[] = {
        { 44100.0, {}, 4725, 8 * 4725 },  // 44100 x 15 / 140, exact
        { 48000.0, {}, 5143, 8 * 5143 },  // 5142.857... rounded
        { 48000.0,
          { { ParamIDs::grid, 0.0f }, { ParamIDs::dot, 1.0f }, { ParamIDs::count, 3.0f } },
          30857,
          3 * 30857 },  // 1.5 x 60 / 140 x 48000 = 30857.14...
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        WordProcessor w;
        ASSERT_TRUE (w.load ("word.wav", smallWord (c.sampleRate), c.sampleRate));

        for (const auto& [id, value] : c.parameters)
            setParameter (w.processor, id, value);

        EXPECT_EQ (w.tick(), 1);

        const auto& result = w.processor.result;
        EXPECT_EQ (result.stepSamples, c.stepSamples);
        EXPECT_EQ (result.buildSamples, c.buildSamples);
        ASSERT_NE (result.buffer, nullptr);
        EXPECT_EQ (result.buffer->getNumChannels(), 2);
        EXPECT_EQ (result.length, result.buffer->getNumSamples());
        EXPECT_EQ (result.length, result.buildSamples);  // without the word the riser ends at its onset
        EXPECT_EQ (result.overview.size(), (size_t) 500);
        EXPECT_EQ (result.sampleRate, c.sampleRate);

        // The preview plays the very buffer the result holds.
        EXPECT_EQ (w.processor.preview->buffer, result.buffer);
        EXPECT_EQ (w.processor.preview->sampleRate, c.sampleRate);
    }
}

TEST (Render, OnlyAChangeCausesARenderAndManyChangesCauseOne)
{
    WordProcessor w;
    ASSERT_TRUE (w.load ("word.wav", smallWord()));
    EXPECT_EQ (w.tick(), 1);
    const auto generation = w.processor.result.renderGeneration;
    EXPECT_TRUE (w.changes.sent());

    EXPECT_EQ (w.tick(), 0);
    EXPECT_EQ (w.processor.result.renderGeneration, generation);
    EXPECT_FALSE (w.changes.sent());

    setParameter (w.processor, ParamIDs::swell, 0.9f);
    setParameter (w.processor, ParamIDs::tone, -0.4f);
    setParameter (w.processor, ParamIDs::drive, 0.3f);
    EXPECT_EQ (w.tick(), 1);
    EXPECT_EQ (w.processor.result.renderGeneration, generation + 1);
    EXPECT_TRUE (w.changes.sent());

    EXPECT_EQ (w.tick(), 0);

    // A move of the word start and a parameter change together: one render as well.
    w.processor.stepWordStart (1);
    setParameter (w.processor, ParamIDs::width, 0.5f);
    EXPECT_EQ (w.tick(), 1);
    EXPECT_EQ (w.processor.result.renderGeneration, generation + 2);
    EXPECT_EQ (w.tick(), 0);
}

TEST (Render, WordStartAtTheLastSampleStillRenders)
{
    WordProcessor w;
    ASSERT_TRUE (w.load ("word.wav", smallWord()));
    w.tick();
    const auto generation = w.processor.result.renderGeneration;
    const auto last = w.processor.source.getNumSamples() - 1;

    w.processor.setWordStart (last, false);
    EXPECT_EQ (w.processor.wordStart, last);
    EXPECT_EQ (w.tick(), 1);
    EXPECT_EQ (w.processor.result.renderGeneration, generation + 1);
    ASSERT_NE (w.processor.result.buffer, nullptr);
    EXPECT_EQ (w.processor.result.length, w.processor.result.buffer->getNumSamples());
}

TEST (Render, ResultKeepsTheRateAndNameOfItsOwnWord)
{
    WordProcessor w;
    ASSERT_TRUE (w.load ("alpha.wav", smallWord()));
    w.tick();
    const auto riser = w.processor.result.buffer;

    ASSERT_TRUE (w.load ("beta.wav", smallWord (48000.0), 48000.0));
    EXPECT_EQ (w.processor.result.buffer, riser);
    EXPECT_EQ (w.processor.result.sampleRate, rate);
    EXPECT_EQ (w.processor.result.sourceName, "alpha");

    w.tick();
    EXPECT_EQ (w.processor.result.sampleRate, 48000.0);
    EXPECT_EQ (w.processor.result.sourceName, "beta");
}
