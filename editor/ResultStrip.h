#pragma once

#include "CaldervaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The last render: its tempo grid counted back from the word's onset, its waveform, the
    preview's play head and a line describing it. Dragging it out exports the riser as a file. */
class ResultStrip : public juce::Component
{
public:
    explicit ResultStrip (CaldervaneProcessor& processorToShow);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    CaldervaneProcessor& processor;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultStrip)
};

/** Exports the current riser and lists its full path, or nothing when there is no file to drag out. */
juce::StringArray exportedRiserPaths (CaldervaneProcessor& processor);
