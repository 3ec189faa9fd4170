#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace proctest;

namespace
{
    constexpr float knobBpm = 97.5f;  // away from the default, so that the knob is told apart from it

    struct Host : HostedProcessor
    {
        Host()
            : HostedProcessor ({}, 44100.0, 64)
        {
            setParameter (processor, ParamIDs::bpm, knobBpm);
        }

        void report (std::optional<double> bpm)
        {
            head.bpm = bpm;
            processConstant (processor, 16);
        }
    };
}  // namespace

TEST (Tempo, HostTempoIsUsedOnlyWhenFiniteAndWithin20To999)
{
    struct Case
    {
        double bpm;
        int source;
        double tempo;
    };

    const Case cases[] = {
        { 120.0, TempoSource::host, 120.0 },
        { 20.0, TempoSource::host, 20.0 },
        { 999.0, TempoSource::host, 999.0 },
        { 63.25, TempoSource::host, 63.25 },
        { 19.5, TempoSource::hostOutOfRange, knobBpm },
        { 1000.0, TempoSource::hostOutOfRange, knobBpm },
        { 0.0, TempoSource::hostOutOfRange, knobBpm },
        { -120.0, TempoSource::hostOutOfRange, knobBpm },
        { infinity, TempoSource::hostOutOfRange, knobBpm },
        { -infinity, TempoSource::hostOutOfRange, knobBpm },
        { notANumber, TempoSource::hostOutOfRange, knobBpm },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        Host host;
        host.report (c.bpm);

        EXPECT_EQ (host.processor.getTempoSource(), c.source);
        EXPECT_EQ (host.processor.getCurrentTempo(), c.tempo);
        EXPECT_EQ (host.processor.getRenderSettings().bpm, c.tempo);

        // Stored as reported; only the readers judge it.
        EXPECT_TRUE (host.processor.hostBpmValid.load());
        EXPECT_TRUE (std::isnan (c.bpm) ? std::isnan (host.processor.hostBpm.load())
                                        : host.processor.hostBpm.load() == c.bpm);

        setParameter (host.processor, ParamIDs::sync, 0.0f);
        EXPECT_EQ (host.processor.getTempoSource(), TempoSource::knob);
        EXPECT_EQ (host.processor.getCurrentTempo(), (double) knobBpm);
    }
}

TEST (Tempo, WithoutAHostTempoTheKnobIsUsed)
{
    // No play head at all, a play head without position, and one whose position has no tempo.
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE (variant);
        Host host;

        if (variant == 0)
            host.processor.setPlayHead (nullptr);
        else
            host.head.hasPosition = variant == 2;

        host.report (std::nullopt);

        EXPECT_FALSE (host.processor.hostBpmValid.load());
        EXPECT_EQ (host.processor.getTempoSource(), TempoSource::knob);
        EXPECT_EQ (host.processor.getCurrentTempo(), (double) knobBpm);
    }
}

TEST (Tempo, LastReportedTempoStaysWhenTheHostStopsReporting)
{
    Host host;
    host.report (128.0);
    host.report (std::nullopt);
    EXPECT_EQ (host.processor.getTempoSource(), TempoSource::host);
    EXPECT_EQ (host.processor.getCurrentTempo(), 128.0);

    host.head.hasPosition = false;
    host.report (std::nullopt);
    EXPECT_EQ (host.processor.getCurrentTempo(), 128.0);
    EXPECT_TRUE (host.processor.hostBpmValid.load());

    // An unusable tempo after a good one falls back to the knob; a good one returns.
    host.head.hasPosition = true;
    host.report (1500.0);
    EXPECT_EQ (host.processor.getTempoSource(), TempoSource::hostOutOfRange);
    host.report (131.0);
    EXPECT_EQ (host.processor.getCurrentTempo(), 131.0);
}

TEST (Tempo, TimerRendersOnTempoMovesAboveAHundredthOfABpm)
{
    Host host;
    host.report (120.0);

    // The first tick always finds the tempo moved from 0.
    EXPECT_EQ (rendersOfTick (host.processor), 1);
    EXPECT_EQ (host.processor.lastTempo, 120.0);
    EXPECT_EQ (rendersOfTick (host.processor), 0);

    host.report (120.005);
    EXPECT_EQ (rendersOfTick (host.processor), 0);
    EXPECT_EQ (host.processor.lastTempo, 120.0);

    // Measured from the last render's tempo, not from the last small step.
    host.report (120.02);
    EXPECT_EQ (rendersOfTick (host.processor), 1);
    EXPECT_EQ (host.processor.lastTempo, 120.02);

    host.report (120.015);
    EXPECT_EQ (rendersOfTick (host.processor), 0);

    // The knob moves the tempo as well once the host tempo is out of use.
    setParameter (host.processor, ParamIDs::sync, 0.0f);
    EXPECT_EQ (rendersOfTick (host.processor), 1);
    EXPECT_EQ (host.processor.lastTempo, (double) knobBpm);
    EXPECT_EQ (rendersOfTick (host.processor), 0);
}

TEST (Tempo, TimerKeepsTheSwitchTurnedOnLastOfDottedAndTriplet)
{
    struct Case
    {
        const char* first;
        const char* second;  // nullptr: both raw values set behind the listener's back
        bool dotStays;
    };

    const Case cases[] = {
        { "trip", "dot", true },
        { "dot", "trip", false },
        { "dot", nullptr, false },  // neither switch reported: Dotted goes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " then " + (c.second != nullptr ? c.second : "nothing"));
        Host host;
        host.processor.timerCallback();

        if (c.second != nullptr)
        {
            setParameter (host.processor, c.first, 1.0f);
            setParameter (host.processor, c.second, 1.0f);
        }
        else
        {
            host.processor.apvts.getRawParameterValue (ParamIDs::dot)->store (1.0f);
            host.processor.apvts.getRawParameterValue (ParamIDs::trip)->store (1.0f);
            ASSERT_EQ (host.processor.lastDotTripToggle.load(), DotTripToggle::none);
        }

        const auto before = host.processor.renderCounter;
        host.processor.timerCallback();
        host.processor.timerCallback();
        EXPECT_EQ (host.processor.renderCounter - before, 1);

        const auto settings = host.processor.getRenderSettings();
        EXPECT_EQ (settings.dotted, c.dotStays);
        EXPECT_EQ (settings.triplet, ! c.dotStays);

        // The parameter objects themselves, as a host and the editor see them.
        if (c.second != nullptr)
        {
            EXPECT_EQ (host.processor.apvts.getParameter (ParamIDs::dot)->getValue(), c.dotStays ? 1.0f : 0.0f);
            EXPECT_EQ (host.processor.apvts.getParameter (ParamIDs::trip)->getValue(), c.dotStays ? 0.0f : 1.0f);
        }
    }
}
