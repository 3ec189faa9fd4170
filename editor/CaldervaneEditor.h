#pragma once

#include "CaldervaneContent.h"
#include "QuorrelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in window: the content at 900 by 560 units, scaled uniformly to the window's width.
    It opens at a size that fits the main screen and resizes at the content's aspect ratio. */
class CaldervaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit CaldervaneEditor (CaldervaneProcessor& processorToShow);
    ~CaldervaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The opening scale for the main display's user area: 0.8 to 1.0, 1.0 without a display. */
    static float initialScale (const juce::Rectangle<int>* userArea);

private:
    QuorrelLookAndFeel lookAndFeel;
    CaldervaneContent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaldervaneEditor)
};
