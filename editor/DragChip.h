#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small labelled chip that drags the files of its provider out of the window, once per
    press. */
class DragChip : public juce::Component
{
public:
    /** The provider returns the full paths of the files to drag out, possibly none. */
    DragChip (juce::String label, std::function<juce::StringArray()> provider);
    ~DragChip() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    std::function<juce::StringArray()> filesProvider;

public:
    /** The purple style. */
    bool accent = false;

private:
    juce::String caption;
    bool dragStarted = false;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragChip)
};
