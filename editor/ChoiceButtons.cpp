#include "ChoiceButtons.h"

#include "QuorrelLookAndFeel.h"

ChoiceButtons::ChoiceButtons (juce::AudioParameterChoice& parameter)
    : choiceAttachment (parameter, [this] (float choice) { setSelectedIndex (juce::roundToInt (choice)); })
{
    for (int i = 0; i < parameter.choices.size(); ++i)
    {
        auto* button = rowButtons.add (new juce::TextButton (parameter.choices[i]));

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

std::vector<juce::Rectangle<int>> ChoiceButtons::buttonBounds (juce::Rectangle<int> row, int numButtons)
{
    const auto slots = juce::jmax (numButtons, 1);

    // A row narrower than its gaps gets buttons of no width rather than negative ones.
    const auto buttonWidth = juce::jmax ((row.getWidth() - (slots - 1) * gap) / slots, 0);
    std::vector<juce::Rectangle<int>> bounds;

    for (int i = 0; i < numButtons; ++i)
    {
        bounds.push_back (row.removeFromLeft (buttonWidth));
        row.removeFromLeft (gap);
    }

    return bounds;
}

void ChoiceButtons::resized()
{
    const auto bounds = buttonBounds (getLocalBounds(), rowButtons.size());

    for (int i = 0; i < rowButtons.size(); ++i)
        rowButtons[i]->setBounds (bounds[(size_t) i]);
}
