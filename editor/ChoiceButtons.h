#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A row of text buttons bound to one choice parameter: button i stands for choice i, exactly
    the button of the current choice is on, and a click sets its choice as one host gesture. */
class ChoiceButtons : public juce::Component
{
public:
    ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& labels);
    ~ChoiceButtons() override;

    /** Turns on the button of a choice and every other off; an index outside the row turns
        them all off. */
    void setSelectedIndex (int index);

    void resized() override;

private:
    const int gap = 6;
    juce::OwnedArray<juce::TextButton> rowButtons;

    // Declared last so that it is destroyed first: no value callback reaches the buttons
    // once they start to go.
    juce::ParameterAttachment choiceAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};
