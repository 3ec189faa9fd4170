#include "ProcessorTestHelpers.h"
#include "SettingsExpectations.h"

#include <gtest/gtest.h>

using namespace proctest;

namespace
{
    // Selects which JUCE parameter class a row must have and which of its properties are compared.
    enum class Kind
    {
        choice,
        floating,
        toggle
    };

    struct ParameterRow
    {
        const char* id;
        const char* name;
        Kind kind;
        juce::StringArray choices;
        // Start and end are checked for each row, interval and skew only for floating ones.
        float start, end, interval, skew;
        float defaultValue;  // the raw value: index, 0 or 1, or the value in range
    };

    const std::vector<ParameterRow>& parameterTable()
    {
        static const std::vector<ParameterRow> rows {
            { "mode", "Mode", Kind::choice, { "REVERB", "DELAY" }, 0, 1, 1, 1, 0 },
            { "count", "Length / Repeats", Kind::floating, {}, 1, 16, 1, 1, 8 },
            { "grid", "Grid", Kind::choice, { "1/4", "1/8", "1/16", "1/32" }, 0, 3, 1, 1, 2 },
            { "dot", "Dotted", Kind::toggle, {}, 0, 1, 1, 1, 0 },
            { "trip", "Triplet", Kind::toggle, {}, 0, 1, 1, 1, 0 },
            { "character",
              "Character",
              Kind::choice,
              { "CLASSIC", "PHONE", "CHORUS", "TREMOLO", "PING-PONG" },
              0,
              4,
              1,
              1,
              0 },
            { "swell", "Swell", Kind::floating, {}, 0, 1, 0.01f, 1, 0.5f },
            { "tone", "Tone", Kind::floating, {}, -1, 1, 0.01f, 1, 0 },
            { "width", "Width", Kind::floating, {}, 0, 2, 0.01f, 1, 1 },
            { "drive", "Drive", Kind::floating, {}, 0, 1, 0.01f, 1, 0 },
            { "word", "Include Word", Kind::toggle, {}, 0, 1, 1, 1, 0 },
            { "level", "Level", Kind::floating, {}, -24, 0, 0.1f, 1, -1 },
            { "bpm", "BPM", Kind::floating, {}, 60, 200, 0.5f, 1, 140 },
            { "sync", "Sync", Kind::toggle, {}, 0, 1, 1, 1, 1 },
            { "wordLen", "Word Length", Kind::floating, {}, 40, 1500, 1, 0.5f, 350 },
        };

        return rows;
    }

    /** The value that a parameter feeds into: a field of the render settings, the tempo source
        ("sync") or the word length in samples ("wordLen"). */
    double settingsField (const CaldervaneProcessor& processor, const char* id)
    {
        const auto settings = processor.getRenderSettings();
        const juce::String name (id);

        if (name == "mode")
            return settings.mode;
        if (name == "count")
            return settings.count;
        if (name == "grid")
            return settings.grid;
        if (name == "dot")
            return settings.dotted ? 1.0 : 0.0;
        if (name == "trip")
            return settings.triplet ? 1.0 : 0.0;
        if (name == "character")
            return settings.character;
        if (name == "swell")
            return settings.swell;
        if (name == "tone")
            return settings.tone;
        if (name == "width")
            return settings.width;
        if (name == "drive")
            return settings.drive;
        if (name == "word")
            return settings.includeWord ? 1.0 : 0.0;
        if (name == "level")
            return settings.levelDb;
        if (name == "bpm")
            return settings.bpm;
        if (name == "sync")
            return processor.getTempoSource();
        if (name == "wordLen")
            return processor.getWordLengthSamples();

        ADD_FAILURE() << "no reading for " << id;
        return 0.0;
    }

    juce::AudioProcessor::BusesLayout layoutOf (std::optional<juce::AudioChannelSet> input,
                                                std::optional<juce::AudioChannelSet> output)
    {
        juce::AudioProcessor::BusesLayout layout;

        // No value means that the layout has no such bus, whereas a disabled set adds a bus with
        // zero channels. The processor has to answer for both forms.
        if (input.has_value())
            layout.inputBuses.add (*input);

        if (output.has_value())
            layout.outputBuses.add (*output);

        return layout;
    }
}  // namespace

TEST (Parameters, LayoutHoldsTheFifteenParametersInOrder)
{
    CaldervaneProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto& rows = parameterTable();

    // Both sizes are asserted because the loop indexes all three lists with the same i.
    ASSERT_EQ (parameters.size(), (int) rows.size());
    ASSERT_EQ (ParamIDs::all.size(), (int) rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);

        // A parameter that is not ranged gives null here, and the ASSERT stops before it is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (ParamIDs::all[(int) i], row.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // The 100 is the longest name allowed, well above any in the table, so nothing is
        // shortened.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_FALSE (range.symmetricSkew);

        switch (row.kind)
        {
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, row.choices);
                EXPECT_EQ (choice->getIndex(), (int) row.defaultValue);
                break;
            }
            case Kind::floating:
            {
                auto* floating = dynamic_cast<juce::AudioParameterFloat*> (parameter);
                ASSERT_NE (floating, nullptr);
                EXPECT_EQ (range.interval, row.interval);
                // A skew below 1 gives the lower values more of the travel. Word length, with 0.5,
                // places 350 at the square root of 310 / 1460, about 0.46 of the way, although it
                // lies only about 0.21 into the range.
                EXPECT_EQ (range.skew, row.skew);
                EXPECT_EQ (floating->get(), row.defaultValue);
                break;
            }
            case Kind::toggle:
            {
                auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter);
                ASSERT_NE (toggle, nullptr);
                EXPECT_EQ (toggle->get(), row.defaultValue > 0.5f);
                break;
            }
        }

        // The raw value is what the render reads; a skewed range may leave it a hair off its step.
        EXPECT_NEAR (rawValue (processor, row.id), row.defaultValue, 1.0e-3f);
    }
}

TEST (Parameters, NewProcessorRendersWithTheDefaults)
{
    CaldervaneProcessor processor;
    const auto settings = processor.getRenderSettings();

    EXPECT_EQ (processor.getTempoSource(), TempoSource::knob);
    EXPECT_EQ (processor.getCurrentTempo(), 140.0);
    testsettings::expectParameterDefaults (settings);
    EXPECT_FALSE (processor.needsRender.load());
    EXPECT_EQ (processor.lastDotTripToggle.load(), DotTripToggle::none);
}

TEST (Parameters, SettingsFollowTheParameters)
{
    CaldervaneProcessor processor;

    setParameter (processor, ParamIDs::count, 16.0f);
    EXPECT_EQ (processor.getRenderSettings().count, 16);
    setParameter (processor, ParamIDs::count, 1.0f);
    EXPECT_EQ (processor.getRenderSettings().count, 1);

    // Both may be on at once; the timer, not the settings, resolves it.
    setParameter (processor, ParamIDs::dot, 1.0f);
    setParameter (processor, ParamIDs::trip, 1.0f);
    auto settings = processor.getRenderSettings();
    EXPECT_TRUE (settings.dotted);
    EXPECT_TRUE (settings.triplet);

    setParameter (processor, ParamIDs::mode, (float) RiserMode::delay);
    setParameter (processor, ParamIDs::grid, (float) RiserGrid::quarter);
    setParameter (processor, ParamIDs::character, (float) RiserCharacter::pingPong);
    setParameter (processor, ParamIDs::swell, 0.73f);
    setParameter (processor, ParamIDs::tone, -0.4f);
    setParameter (processor, ParamIDs::width, 1.65f);
    setParameter (processor, ParamIDs::drive, 0.2f);
    setParameter (processor, ParamIDs::word, 1.0f);
    setParameter (processor, ParamIDs::level, -7.3f);
    setParameter (processor, ParamIDs::bpm, 97.5f);
    settings = processor.getRenderSettings();

    EXPECT_EQ (settings.mode, RiserMode::delay);
    EXPECT_EQ (settings.grid, RiserGrid::quarter);
    EXPECT_EQ (settings.character, RiserCharacter::pingPong);
    EXPECT_NEAR (settings.swell, 0.73f, 1.0e-6f);
    EXPECT_NEAR (settings.tone, -0.4f, 1.0e-6f);
    EXPECT_NEAR (settings.width, 1.65f, 1.0e-6f);
    EXPECT_NEAR (settings.drive, 0.2f, 1.0e-6f);
    EXPECT_TRUE (settings.includeWord);
    EXPECT_NEAR (settings.levelDb, -7.3f, 1.0e-5f);
    EXPECT_EQ (settings.bpm, 97.5);
}

TEST (Parameters, ListenerMarksARenderAndRemembersTheLastOfDotAndTriplet)
{
    CaldervaneProcessor processor;

    setParameter (processor, ParamIDs::dot, 1.0f);
    EXPECT_EQ (processor.lastDotTripToggle.load(), DotTripToggle::dot);
    EXPECT_TRUE (processor.needsRender.load());

    setParameter (processor, ParamIDs::trip, 1.0f);
    EXPECT_EQ (processor.lastDotTripToggle.load(), DotTripToggle::trip);

    // Switching off counts as a change of that switch too.
    setParameter (processor, ParamIDs::dot, 0.0f);
    EXPECT_EQ (processor.lastDotTripToggle.load(), DotTripToggle::dot);

    processor.needsRender.store (false);
    setParameter (processor, ParamIDs::swell, 0.7f);
    EXPECT_EQ (processor.lastDotTripToggle.load(), DotTripToggle::dot);
    EXPECT_TRUE (processor.needsRender.load());

    setParameter (processor, ParamIDs::trip, 0.0f);
    EXPECT_EQ (processor.lastDotTripToggle.load(), DotTripToggle::trip);
}

TEST (Parameters, NotANumberReadsAsTheDefault)
{
    // Expected: the reading of a fresh processor, whose parameters are all at their defaults.
    const double wordLenDefaultSamples = (int) (350.0 * 0.001 * 44100.0);

    for (const auto& row : parameterTable())
    {
        // The first pass hands the NaN to the parameter as a host would, the second stores it
        // directly in the value that the render reads.
        for (const auto throughRawValue : { false, true })
        {
            SCOPED_TRACE (juce::String (row.id) + (throughRawValue ? " raw" : " normalised"));

            // Goes through the same set-up as the tested processor, so the only difference between
            // the two is the NaN.
            CaldervaneProcessor reference;
            CaldervaneProcessor processor;

            // A host tempo makes "sync" matter: its default (on) selects the host.
            FixedPlayHead head;
            head.bpm = 120.0;
            processor.setPlayHead (&head);
            reference.setPlayHead (&head);
            // A play head is read while a block is processed, so one block has to run before the
            // host tempo can count.
            processConstant (processor, 8);
            processConstant (reference, 8);

            // The bpm knob only counts without the host tempo.
            if (juce::String (row.id) == "bpm")
            {
                // Switched off in both processors; otherwise both would report the host's 120 and
                // the knob's reading would go untested.
                setParameter (processor, ParamIDs::sync, 0.0f);
                setParameter (reference, ParamIDs::sync, 0.0f);
            }

            if (throughRawValue)
            {
                processor.apvts.getRawParameterValue (row.id)->store (notANumberF);
            }
            else
            {
                setNormalised (processor, row.id, notANumberF);

                // A choice parameter rounds the value to one of its indices itself.
                if (row.kind == Kind::choice)
                {
                    // Which index results from a NaN is left open. It only has to be a whole
                    // number within the choices, so the comparison with the default is skipped.
                    const auto raw = rawValue (processor, row.id);
                    EXPECT_TRUE (raw >= 0.0f && raw <= row.end && raw == std::floor (raw)) << raw;
                    continue;
                }

                // Makes sure that the NaN really reached the raw value. Had the parameter replaced
                // it, the comparison below would pass without testing the reading side.
                ASSERT_TRUE (std::isnan (rawValue (processor, row.id)));
            }

            const auto expected = settingsField (reference, row.id);
            // A NaN that slipped through would fail here as well, since it compares unequal to
            // everything.
            EXPECT_EQ (settingsField (processor, row.id), expected);

            if (juce::String (row.id) == "wordLen")
            {
                // Ties the comparison to a fixed number: 350 ms at 44100 Hz. Otherwise two equally
                // wrong processors would agree with each other.
                EXPECT_EQ (expected, wordLenDefaultSamples);
            }

            if (juce::String (row.id) == "sync")
            {
                // Confirms that the set-up with the play head works and that the default really
                // selects the host.
                EXPECT_EQ (expected, TempoSource::host);
            }
        }
    }
}

TEST (Parameters, ValuesOutsideTheRangeAreClamped)
{
    struct Case
    {
        const char* id;
        bool throughRawValue;  // false: a normalised value handed to the parameter
        float value;
        double expected;
    };

    const Case cases[] = {
        { "grid", false, 2.0f, 3 },
        { "count", false, -1.0f, 1 },
        { "level", false, 5.0f, 0.0 },
        { "mode", true, 5.0f, 1 },
        { "count", true, 40.0f, 16 },
        { "count", true, 0.2f, 1 },
        { "count", true, -3.0e9f, 1 },
        { "grid", true, 9.0f, 3 },
        { "grid", true, -2.0f, 0 },
        { "character", true, -3.0f, 0 },
        { "character", true, 1.0e10f, 4 },
        { "dot", true, 3.0f, 1 },
        { "swell", true, -1.0f, 0.0 },
        { "tone", true, infinityF, 0.0 },  // not finite: the default
        { "width", true, 7.0f, 2.0 },
        { "level", true, 12.0f, 0.0 },
        { "bpm", true, 1000.0f, 200.0 },
        { "wordLen", true, 1.0e9f, (int) (1500.0 * 0.001 * 44100.0) },
        { "wordLen", true, 1.0f, (int) (40.0 * 0.001 * 44100.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value)
                      + (c.throughRawValue ? " raw" : " normalised"));
        CaldervaneProcessor processor;

        if (c.throughRawValue)
            processor.apvts.getRawParameterValue (c.id)->store (c.value);
        else
            setNormalised (processor, c.id, c.value);

        EXPECT_EQ (settingsField (processor, c.id), c.expected);
    }
}

TEST (Frame, BusLayoutsAcceptStereoOrMonoOutputWithAMatchingOrDisabledInput)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        std::optional<Set> input, output;  // empty: the layout has no such bus
        bool accepted;
    };

    // The rule behind the table: the output is mono or stereo, and the input is missing, disabled
    // or the same set as the output. A mono input with a stereo output fails although each is
    // allowed alone, and matching sets with more channels fail too.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::disabled(), Set::mono(), true },
        { std::nullopt, Set::stereo(), true },
        { std::nullopt, Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::mono(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { std::nullopt, std::nullopt, false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::quadraphonic(), Set::stereo(), false },
    };

    // One processor serves all cases, because asking about a layout does not apply it.
    CaldervaneProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.input.has_value() ? c.input->getDescription() : juce::String ("none")) + " -> "
                      + (c.output.has_value() ? c.output->getDescription() : juce::String ("none")));
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted);
    }

    // Still the stereo default after all the questions above, the refused ones included.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
}

TEST (Frame, OneFixedProgramNoMidiNoTail)
{
    CaldervaneProcessor processor;

    EXPECT_EQ (processor.getName(), "Caldervane");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Indices outside the single program, the negative one included, must give an empty name too.
    for (int index : { -1, 0, 1, 7 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;

    // Both calls are expected to have no effect: program 3 does not exist, and the name of program
    // 0 stays empty.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    // Without such a parameter, JUCE leaves bypassing to the host and the wrapper.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}
