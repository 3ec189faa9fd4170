#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a rotary knob's parts go, in the units of the rectangle it is drawn into; angles in
    radians, clockwise from twelve o'clock. */
struct RotaryGeometry
{
    juce::Point<float> centre;
    float size = 0.0f;  // the side of the square the knob fits into
    float arcRadius = 0.0f;
    float lineWidth = 0.0f;  // of the track and the value arc
    float valueAngle = 0.0f;
    float capRadius = 0.0f;
    juce::Point<float> pointerFrom, pointerTo;
};

/** The knob for a slider position (0 to 1) between two angles, inside the rectangle (x, y,
    width, height) with a margin of 2. */
RotaryGeometry rotaryGeometry (int x, int y, int width, int height, float position, float startAngle, float endAngle);

/** The editor's flat, dark look for JUCE's stock widgets: square one-pixel outlines, diamond
    ticks, arc knobs with a shaded cap and monospaced bold button text. Everything it does not
    draw comes from LookAndFeel_V4's dark scheme. */
class QuorrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** A button whose component property of this name is true belongs to a group of settings
        and is drawn as a purple chip while it is on. */
    static inline const juce::Identifier settingProperty { "setting" };

    QuorrelLookAndFeel();

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& buttonColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    //==============================================================================
    juce::Font getPopupMenuFont() override;

    //==============================================================================
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;

    //==============================================================================
    juce::Font getLabelFont (juce::Label&) override;

    //==============================================================================
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    //==============================================================================
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    /** Centres the text of the editor that a knob's text box opens: JUCE's label does not pass its
        justification on to the editor it makes. */
    struct TextBoxEditorCentring : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override {}
        void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    };

    TextBoxEditorCentring textBoxEditorCentring;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorrelLookAndFeel)
};
