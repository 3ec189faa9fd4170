#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A row of text buttons bound to one choice parameter: button i stands for choice i and shows
    its name, exactly the button of the current choice is on, and a click sets its choice as one
    host gesture. */
class ChoiceButtons : public juce::Component
{
public:
    explicit ChoiceButtons (juce::AudioParameterChoice& parameter);
    ~ChoiceButtons() override;

    /** The places of numButtons buttons in a row: equal whole-pixel widths separated by gaps, and
        what the division leaves over empty at the right. */
    static std::vector<juce::Rectangle<int>> buttonBounds (juce::Rectangle<int> row, int numButtons);

    /** Turns on the button of a choice and every other off; an index outside the row turns
        them all off. */
    void setSelectedIndex (int index);

    void resized() override;

private:
    static constexpr int gap = 6;
    juce::OwnedArray<juce::TextButton> rowButtons;

    // Declared last so that it is destroyed first: no value callback reaches the buttons
    // once they start to go.
    juce::ParameterAttachment choiceAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};
