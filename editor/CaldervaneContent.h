#pragma once

#include "CaldervaneProcessor.h"
#include "ChoiceButtons.h"
#include "DragChip.h"
#include "QuorrelLookAndFeel.h"
#include "ResultStrip.h"
#include "SourceStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Every control of the window, bound to the processor and laid out in fixed units of 900 by
    560; the editor scales it to the window. It paints the background, title, header and
    panels under the controls and follows the processor with a 30 Hz timer. */
class CaldervaneContent : public juce::Component, public juce::ChangeListener, public juce::Timer
{
public:
    explicit CaldervaneContent (CaldervaneProcessor& processorToShow);
    ~CaldervaneContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    /** The header's tempo text for a TempoSource value and a tempo in BPM. */
    static juce::String tempoText (int tempoSource, double tempo);

    /** The riser summary line, such as "8 × 1/16  ·  857 ms". */
    static juce::String summaryText (const RiserSettings& settings);

    /** What the TONE knob shows for a value. */
    static juce::String toneText (double value);

    // The controls and the layout's rectangles are public, so that tests can check them.
    CaldervaneProcessor& processor;
    QuorrelLookAndFeel lookAndFeel;

    SourceStrip sourceStrip;
    juce::TextButton captureButton { "CAPTURE" }, browseButton { "BROWSE" }, previousButton { "<" }, nextButton { ">" };
    juce::Slider wordLenKnob;
    juce::Label wordLenLabel;

    ChoiceButtons modeButtons, gridButtons, characterButtons;
    juce::TextButton dotButton { "DOT" }, tripButton { "TRIP" }, wordButton { "+ WORD" };
    juce::ToggleButton syncButton { "SYNC" };

    juce::Slider lengthKnob, swellKnob, toneKnob, widthKnob, driveKnob, levelKnob, bpmKnob;
    juce::Label lengthLabel, swellLabel, toneLabel, widthLabel, driveLabel, levelLabel, bpmLabel;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    ResultStrip resultStrip;
    juce::TextButton listenButton { "LISTEN" };
    DragChip dragChip;

    juce::Rectangle<int> headerArea, tempoArea, wordPanel, riserPanel, shapePanel, resultPanel, summaryArea;
    double shownTempo = 0.0;
    int shownTempoSource = TempoSource::knob;

    juce::Path titlePath, titleShadowPath;
    juce::Image ringTexture, grainTexture;

private:
    void addKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption, const juce::String& parameterID);
    void buildTitle();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaldervaneContent)
};
