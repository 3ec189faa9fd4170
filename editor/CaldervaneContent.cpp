#include "CaldervaneContent.h"

#include "DrawingHelpers.h"
#include "Fonts.h"
#include "Palette.h"

namespace
{
    /** The rings never change, and blurring them is nearly all the time that opening a window takes,
        which hosts do often: every window of the process shares one image. */
    juce::Image sharedRingTexture()
    {
        static const juce::Image rings = makeRingTexture (1400, 14, 11);
        return rings;
    }

    juce::AudioParameterChoice& choiceParameterOf (CaldervaneProcessor& processor, const juce::String& parameterID)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (parameterID));
        jassert (parameter != nullptr);
        return *parameter;
    }
}  // namespace

CaldervaneContent::CaldervaneContent (CaldervaneProcessor& processorToShow)
    : processor (processorToShow),
      sourceStrip (processorToShow),
      modeButtons (choiceParameterOf (processorToShow, ParamIDs::mode)),
      gridButtons (choiceParameterOf (processorToShow, ParamIDs::grid)),
      characterButtons (choiceParameterOf (processorToShow, ParamIDs::character)),
      resultStrip (processorToShow),
      dragChip ("RISER WAV", [this] { return exportedRiserPaths (processor); })
{
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (sourceStrip);

    captureButton.onClick = [this]
    {
        const auto state = processor.captureState.load();
        processor.setArmed (! (state == CaptureState::armed || state == CaptureState::recording));
    };
    captureButton.setColour (juce::TextButton::buttonColourId, Palette::purple);
    browseButton.onClick = [this] { sourceStrip.browse(); };
    previousButton.onClick = [this] { processor.stepWordStart (-1); };
    nextButton.onClick = [this] { processor.stepWordStart (1); };

    for (auto* button : { &captureButton, &browseButton, &previousButton, &nextButton })
        addAndMakeVisible (button);

    addKnob (wordLenKnob, wordLenLabel, "WORD LEN", ParamIDs::wordLen);
    wordLenKnob.setTextValueSuffix (" ms");

    addAndMakeVisible (modeButtons);
    addAndMakeVisible (gridButtons);
    addAndMakeVisible (characterButtons);

    addKnob (lengthKnob, lengthLabel, "LENGTH", ParamIDs::count);
    lengthKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 16);

    addKnob (swellKnob, swellLabel, "SWELL", ParamIDs::swell);
    addKnob (toneKnob, toneLabel, "TONE", ParamIDs::tone);
    addKnob (widthKnob, widthLabel, "WIDTH", ParamIDs::width);
    addKnob (driveKnob, driveLabel, "DRIVE", ParamIDs::drive);
    addKnob (levelKnob, levelLabel, "LEVEL", ParamIDs::level);
    addKnob (bpmKnob, bpmLabel, "BPM", ParamIDs::bpm);

    levelKnob.setTextValueSuffix (" dB");

    toneKnob.textFromValueFunction = toneText;
    toneKnob.updateText();

    for (auto* button : { &dotButton, &tripButton, &wordButton })
    {
        button->setClickingTogglesState (true);
        button->getProperties().set (QuorrelLookAndFeel::settingProperty, true);
        addAndMakeVisible (button);
    }

    auto& state = processor.apvts;
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (state, ParamIDs::dot, dotButton));
    buttonAttachments.add (
        new juce::AudioProcessorValueTreeState::ButtonAttachment (state, ParamIDs::trip, tripButton));
    buttonAttachments.add (
        new juce::AudioProcessorValueTreeState::ButtonAttachment (state, ParamIDs::word, wordButton));
    addAndMakeVisible (syncButton);
    buttonAttachments.add (
        new juce::AudioProcessorValueTreeState::ButtonAttachment (state, ParamIDs::sync, syncButton));

    addAndMakeVisible (resultStrip);
    addAndMakeVisible (listenButton);
    listenButton.onClick = [this] { processor.setPreviewPlaying (! processor.previewPlaying.load()); };

    dragChip.accent = true;
    addAndMakeVisible (dragChip);

    buildTitle();
    ringTexture = sharedRingTexture();
    grainTexture = makeGrainTexture (900, 260, 31, Palette::purpleLight, 2600);

    // A slider builds its text box when its look-and-feel changes, and JUCE 7 sends no such change when a
    // component is added to a parent: the boxes made before the knobs were added would keep the default look.
    sendLookAndFeelChange();

    processor.addChangeListener (this);
    startTimerHz (30);
    setSize (900, 560);
}

CaldervaneContent::~CaldervaneContent()
{
    processor.removeChangeListener (this);
    // The lookAndFeel member is destroyed before the Component base, which must no longer refer to
    // it by then.
    setLookAndFeel (nullptr);
}

// For example, 0.5 reads "0.50" and -0.004 reads "0.00".
juce::String CaldervaneContent::toneText (double value)
{
    // Two decimals throughout, and never "-0.00" for a value that rounds to nothing.
    return juce::String (std::abs (value) < 0.005 ? 0.0 : value, 2);
}

void CaldervaneContent::addKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption,
                                 const juce::String& parameterID)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 14);
    addAndMakeVisible (knob);
    sliderAttachments.add (
        new juce::AudioProcessorValueTreeState::SliderAttachment (processor.apvts, parameterID, knob));

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (spaceMonoFont (9.5f).withExtraKerningFactor (0.18f));
    label.setColour (juce::Label::textColourId, Palette::muted);
    addAndMakeVisible (label);
}

void CaldervaneContent::buildTitle()
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (antonFont (40.0f).withExtraKerningFactor (0.03f), "CALDERVANE", 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    // The glyphs stand on a baseline at y 0. This widens them by 14 % and then moves the baseline
    // to y 48, inside the header's 16 to 56. Scaling first keeps the move itself unstretched.
    outline.applyTransform (juce::AffineTransform::scale (1.14f, 1.0f).translated (20.0f, 48.0f));

    titlePath = wobblePath (outline, 13, 2.2f, 1.6f);
    // Copied after the wobble, so that the shadow has the same uneven edges as the title.
    titleShadowPath = titlePath;
    titleShadowPath.applyTransform (juce::AffineTransform::translation (3.0f, 3.0f));
}

void CaldervaneContent::resized()
{
    const auto contentOf = [] (juce::Rectangle<int> panel) { return panel.reduced (12).withTrimmedTop (22); };
    // Components side by side from the row's left edge, each of its width, with the gap between them.
    const auto placeRow =
        [] (juce::Rectangle<int> row, int gap, std::initializer_list<std::pair<juce::Component*, int>> items)
    {
        for (const auto& [component, width] : items)
        {
            component->setBounds (row.removeFromLeft (width));
            row.removeFromLeft (gap);
        }
    };
    const auto placeKnob = [] (juce::Rectangle<int> cell, juce::Label& label, juce::Slider& knob)
    {
        label.setBounds (cell.removeFromTop (12));
        knob.setBounds (cell);
    };

    auto area = getLocalBounds().reduced (16);

    headerArea = area.removeFromTop (40);
    area.removeFromTop (10);
    tempoArea = headerArea.withTrimmedLeft (headerArea.getWidth() - 330);

    wordPanel = area.removeFromTop (112);
    area.removeFromTop (12);
    auto middleRow = area.removeFromTop (214);
    riserPanel = middleRow.removeFromLeft (560);
    middleRow.removeFromLeft (12);
    shapePanel = middleRow;
    area.removeFromTop (12);
    resultPanel = area;

    {
        auto word = contentOf (wordPanel);
        auto left = word.removeFromLeft (150);
        captureButton.setBounds (left.removeFromTop (28));
        left.removeFromTop (6);
        placeRow (left.removeFromTop (22), 6, { { &browseButton, 84 }, { &previousButton, 27 }, { &nextButton, 27 } });

        word.removeFromLeft (12);
        placeKnob (word.removeFromRight (84), wordLenLabel, wordLenKnob);
        word.removeFromRight (8);
        sourceStrip.setBounds (word);
    }

    {
        auto riser = contentOf (riserPanel);
        modeButtons.setBounds (riser.removeFromTop (26).removeFromLeft (212));
        riser.removeFromTop (10);

        auto left = riser.removeFromLeft (170);
        lengthLabel.setBounds (left.removeFromTop (12));
        summaryArea = left.removeFromBottom (30).translated (0, 2);
        lengthKnob.setBounds (left.withSizeKeepingCentre (left.getWidth(), juce::jmin (left.getHeight(), 128)));

        riser.removeFromLeft (14);
        auto topRow = riser.removeFromTop (26);
        placeRow (topRow.removeFromRight (124), 8, { { &dotButton, 58 }, { &tripButton, 58 } });
        gridButtons.setBounds (topRow.withTrimmedRight (10));
        riser.removeFromTop (20);
        characterButtons.setBounds (riser.removeFromTop (26));
    }

    {
        auto shape = contentOf (shapePanel);
        placeRow (shape.removeFromBottom (24), 12, { { &wordButton, 84 }, { &syncButton, 80 } });
        shape.removeFromBottom (6);

        const auto cellWidth = shape.getWidth() / 3;
        const auto cellHeight = shape.getHeight() / 2;
        juce::Label* labels[] = { &swellLabel, &toneLabel, &widthLabel, &driveLabel, &levelLabel, &bpmLabel };
        juce::Slider* knobs[] = { &swellKnob, &toneKnob, &widthKnob, &driveKnob, &levelKnob, &bpmKnob };

        for (int i = 0; i < 6; ++i)
            placeKnob (
                { shape.getX() + (i % 3) * cellWidth, shape.getY() + (i / 3) * cellHeight, cellWidth, cellHeight },
                *labels[i], *knobs[i]);
    }

    {
        auto result = contentOf (resultPanel);
        placeRow (result.removeFromTop (26), 8, { { &listenButton, 76 }, { &dragChip, 124 } });
        result.removeFromTop (8);
        resultStrip.setBounds (result);
    }
}
