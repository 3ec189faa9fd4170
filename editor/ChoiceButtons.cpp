#include "ChoiceButtons.h"

#include "QuorrelLookAndFeel.h"

ChoiceButtons::ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& labels)
    : choiceAttachment (parameter, [this] (float choice) { setSelectedIndex (juce::roundToInt (choice)); })
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* button = rowButtons.add (new juce::TextButton (labels[i]));

        // The toggle states only show the parameter; a click asks for a change of it instead.
        button->setClickingTogglesState (false);
        button->getProperties().set (QuorrelLookAndFeel::settingProperty, true);
        button->onClick = [this, i] { choiceAttachment.setValueAsCompleteGesture ((float) i); };
        addAndMakeVisible (button);
    }

    choiceAttachment.sendInitialUpdate();
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::setSelectedIndex (int index)
{
    for (int i = 0; i < rowButtons.size(); ++i)
        rowButtons[i]->setToggleState (i == index, juce::dontSendNotification);
}

void ChoiceButtons::resized()
{
    auto area = getLocalBounds();
    const auto slots = juce::jmax (rowButtons.size(), 1);

    // Equal whole-pixel widths; what the division leaves over stays empty at the right. A row
    // narrower than its gaps gets buttons of no width rather than negative ones.
    const auto buttonWidth = juce::jmax ((area.getWidth() - (slots - 1) * gap) / slots, 0);

    for (auto* button : rowButtons)
    {
        button->setBounds (area.removeFromLeft (buttonWidth));
        area.removeFromLeft (gap);
    }
}
