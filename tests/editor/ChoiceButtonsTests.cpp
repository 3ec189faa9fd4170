#include "CaldervaneProcessor.h"
#include "ChoiceButtons.h"
#include "EditorTestHelpers.h"
#include "Palette.h"
#include "QuorrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    const juce::StringArray gridLabels { "1/4", "1/8", "1/16", "1/32" };

    /** Counts the change gestures that a host would see on one parameter. */
    struct GestureCounter : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        // The conditional picks which of the two counters is incremented.
        void parameterGestureChanged (int, bool gestureIsStarting) override { ++(gestureIsStarting ? begins : ends); }

        int begins = 0;
        int ends = 0;
    };

    juce::TextButton& buttonOf (ChoiceButtons& row, int index)
    {
        // The index must be that of an existing child. A child of another type makes the reference
        // cast throw, which fails the test.
        return dynamic_cast<juce::TextButton&> (*row.getChildComponent (index));
    }

    juce::AudioParameterChoice& choiceParameter (CaldervaneProcessor& processor, const juce::String& parameterID)
    {
        return dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter (parameterID));
    }

    std::vector<bool> toggleStates (ChoiceButtons& row)
    {
        std::vector<bool> states;

        for (int i = 0; i < row.getNumChildComponents(); ++i)
            states.push_back (buttonOf (row, i).getToggleState());

        return states;
    }

    /** A "grid" row on a real processor, with a counter of the host gestures. */
    class GridRowTest : public testing::Test
    {
    protected:
        // Registered once all members exist and removed before any is destroyed, so the parameter
        // never holds a dead listener.
        GridRowTest() { grid.addListener (&gestures); }
        ~GridRowTest() override { grid.removeListener (&gestures); }

        int gridChoice() const { return grid.getIndex(); }
        void setGridElsewhere (int choice) { grid.setValueNotifyingHost (grid.convertTo0to1 ((float) choice)); }

        CaldervaneProcessor processor;
        juce::AudioParameterChoice& grid = choiceParameter (processor, ParamIDs::grid);
        GestureCounter gestures;
        ChoiceButtons row { grid };
    };
}  // namespace

TEST_F (GridRowTest, ButtonsAreLabelledSettingsThatShowTheCurrentChoice)
{
    ASSERT_EQ (row.getNumChildComponents(), gridLabels.size());
    EXPECT_EQ (toggleStates (row), (std::vector<bool> { false, false, true, false }));  // the default, 1/16

    for (int i = 0; i < gridLabels.size(); ++i)
    {
        auto& button = buttonOf (row, i);
        const auto& setting = button.getProperties()["setting"];

        EXPECT_EQ (button.getButtonText(), gridLabels[i]);
        EXPECT_EQ (button.getName(), gridLabels[i]);
        EXPECT_TRUE (setting.isBool() && static_cast<bool> (setting)) << gridLabels[i];
        EXPECT_FALSE (button.getClickingTogglesState()) << gridLabels[i];
        EXPECT_TRUE (button.isVisible()) << gridLabels[i];
    }

    // A row made later starts from the parameter's value at that time.
    setGridElsewhere (1);
    ChoiceButtons laterRow (grid);
    EXPECT_EQ (toggleStates (laterRow), (std::vector<bool> { false, true, false, false }));
}

TEST_F (GridRowTest, ClickSetsItsChoiceAsOneGesture)
{
    buttonOf (row, 0).onClick();

    EXPECT_EQ (gridChoice(), 0);
    EXPECT_EQ (toggleStates (row), (std::vector<bool> { true, false, false, false }));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // The counters keep running from the first click, hence totals of 2 below.
    buttonOf (row, 3).onClick();

    EXPECT_EQ (gridChoice(), 3);
    EXPECT_EQ (toggleStates (row), (std::vector<bool> { false, false, false, true }));
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
}

TEST_F (GridRowTest, ClickOnTheSelectedButtonSendsNoGesture)
{
    // Index 2 is the parameter's default, so this button is already on.
    buttonOf (row, 2).onClick();

    EXPECT_EQ (gridChoice(), 2);
    EXPECT_EQ (toggleStates (row), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.ends, 0);
}

TEST_F (GridRowTest, ChangeOnTheMessageThreadUpdatesTheRowAtOnce)
{
    setGridElsewhere (3);
    // Read straight after the change with no message loop run in between, so an update that was
    // only posted would fail here.
    EXPECT_EQ (toggleStates (row), (std::vector<bool> { false, false, false, true }));

    setGridElsewhere (0);
    EXPECT_EQ (toggleStates (row), (std::vector<bool> { true, false, false, false }));
}

TEST_F (GridRowTest, ChoiceOutsideTheRowTurnsEveryButtonOff)
{
    for (const auto index : { -1, 4, 1000 })
    {
        row.setSelectedIndex (index);
        EXPECT_EQ (toggleStates (row), (std::vector<bool> (4, false))) << "index " << index;
    }
}

TEST_F (GridRowTest, SelectedButtonDrawsAsASettingChip)
{
    QuorrelLookAndFeel lookAndFeel;
    row.setLookAndFeel (&lookAndFeel);
    // Width 212 less three gaps of 6 leaves 194, and a quarter of that is 48 whole pixels.
    row.setBounds (0, 0, 212, 24);
    const auto image = edittest::paintedComponent (row);
    // The row belongs to the fixture and outlives the local look-and-feel, so it must let go of it
    // before this test ends.
    row.setLookAndFeel (nullptr);

    // 4 buttons of 48 with gaps of 6: the third starts at 108.
    EXPECT_EQ (image.getPixelAt (110, 3), Palette::purple);
    // This pixel lies in the first button, which is off and must leave the background transparent
    // here.
    EXPECT_EQ (image.getPixelAt (10, 3).getAlpha(), 0);
}

TEST (ChoiceButtonsLabels, AreTheChoicesOfTheBoundParameter)
{
    juce::AudioParameterChoice made ({ "made", 1 }, "Made", { "ONE", "TWO", "THREE" }, 1);
    CaldervaneProcessor processor;

    const struct
    {
        juce::AudioParameterChoice& parameter;
        juce::StringArray labels;
    } table[] = {
        { made, { "ONE", "TWO", "THREE" } },
        { choiceParameter (processor, ParamIDs::mode), { "REVERB", "DELAY" } },
        { choiceParameter (processor, ParamIDs::character), { "CLASSIC", "PHONE", "CHORUS", "TREMOLO", "PING-PONG" } },
    };

    for (const auto& row : table)
    {
        ChoiceButtons buttons (row.parameter);
        juce::StringArray shown;

        for (int i = 0; i < buttons.getNumChildComponents(); ++i)
            shown.add (buttonOf (buttons, i).getButtonText());

        EXPECT_EQ (shown, row.labels) << row.parameter.getName (20);
    }
}

TEST (ChoiceButtonsLayout, EqualWholePixelWidthsSeparatedByGaps)
{
    const struct
    {
        int width, buttons;
        std::vector<int> lefts;
        int buttonWidth;
    } table[] = {
        { 212, 2, { 0, 109 }, 103 }, { 352, 5, { 0, 71, 142, 213, 284 }, 65 },  // 3 pixels stay empty at the right
        { 300, 1, { 0 }, 300 },      { 10, 5, { 0, 6, 10, 10, 10 }, 0 },        // narrower than its gaps
        { 100, 0, {}, 0 },
    };

    // The rows of 2 and 5 buttons are also laid out by the component, on parameters of as many choices.
    CaldervaneProcessor processor;
    auto& mode = choiceParameter (processor, ParamIDs::mode);
    auto& character = choiceParameter (processor, ParamIDs::character);

    for (const auto& row : table)
    {
        const auto bounds = ChoiceButtons::buttonBounds ({ 0, 0, row.width, 24 }, row.buttons);
        ASSERT_EQ (bounds.size(), (size_t) row.buttons);

        for (int i = 0; i < row.buttons; ++i)
        {
            const juce::Rectangle<int> expected (row.lefts[(size_t) i], 0, row.buttonWidth, 24);
            EXPECT_EQ (bounds[(size_t) i], expected) << row.width << " wide, button " << i << " of " << row.buttons;
        }

        auto* parameter = row.buttons == mode.choices.size()        ? &mode
                          : row.buttons == character.choices.size() ? &character
                                                                    : nullptr;

        if (parameter == nullptr)
            continue;

        ChoiceButtons buttons (*parameter);
        buttons.setBounds (0, 0, row.width, 24);
        ASSERT_EQ (buttons.getNumChildComponents(), row.buttons);

        for (int i = 0; i < row.buttons; ++i)
            EXPECT_EQ (buttonOf (buttons, i).getBounds(), bounds[(size_t) i])
                << row.width << " wide, button " << i << " of " << row.buttons;
    }
}
