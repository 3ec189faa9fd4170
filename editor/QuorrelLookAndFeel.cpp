#include "QuorrelLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"

#include <cmath>

namespace
{
    struct ButtonColours
    {
        juce::Colour fill, outline;
    };

    /** The first rule that applies wins: a setting that is on, anything on or pink, the purple
    colours, and last the plain button. Colours are compared as exact ARGB values. */
    ButtonColours buttonColours (const juce::Button& button, const juce::Colour& buttonColour, bool highlighted,
                                 bool down)
    {
        const auto brightening = highlighted && ! down ? 0.08f : 0.0f;
        const auto isOn = button.getToggleState();
        const auto isSetting = static_cast<bool> (button.getProperties()[QuorrelLookAndFeel::settingProperty]);

        if (isOn && isSetting)
            return { Palette::purple.brighter (brightening), Palette::purpleDark };

        if (isOn || buttonColour == Palette::pink)
            return { Palette::pink.brighter (brightening), Palette::pinkDark };

        if (buttonColour == Palette::gold || buttonColour == Palette::purple)
            return { Palette::purple.brighter (brightening), Palette::purpleDark };

        return { down || highlighted ? Palette::hoverFill : juce::Colours::transparentBlack,
                 highlighted ? Palette::gold.withAlpha (0.8f) : Palette::muted.withAlpha (0.7f) };
    }

    /** Disabled widgets fade; the factor multiplies a colour's alpha. */
    float enabledAlpha (const juce::Component& component, float disabledAlpha)
    {
        return component.isEnabled() ? 1.0f : disabledAlpha;
    }
}  // namespace

RotaryGeometry rotaryGeometry (int x, int y, int width, int height, float position, float startAngle, float endAngle)
{
    // A margin of 2 is taken from each side, and the clamp stops a tiny widget from giving a
    // negative size. A 64 by 64 knob at the origin has a size of 60, its centre at (32, 32), an
    // arc radius of 28 and a cap radius of 21.6.
    const auto innerWidth = juce::jmax ((float) width - 4.0f, 0.0f);
    const auto innerHeight = juce::jmax ((float) height - 4.0f, 0.0f);

    RotaryGeometry geometry;
    geometry.size = juce::jmin (innerWidth, innerHeight);
    geometry.centre = { (float) x + 2.0f + innerWidth / 2.0f, (float) y + 2.0f + innerHeight / 2.0f };
    geometry.arcRadius = geometry.size / 2.0f - 2.0f;
    // The minimum of 3 takes over below a size of about 46, so small knobs keep a readable arc. At
    // a size of 60 the line is 3.9 wide.
    geometry.lineWidth = juce::jmax (0.065f * geometry.size, 3.0f);
    // The position is a share of the sweep, 0 to 1: from -2 to 2 radians, a position of 0.75 gives
    // an angle of 1.
    geometry.valueAngle = startAngle + position * (endAngle - startAngle);
    geometry.capRadius = 0.36f * geometry.size;

    const auto sine = std::sin (geometry.valueAngle);
    const auto cosine = std::cos (geometry.valueAngle);
    const auto alongPointer = [&] (float fraction)
    {
        const auto distance = fraction * geometry.capRadius;
        // JUCE measures rotary angles clockwise from twelve o'clock and y grows downwards, hence
        // sine for x and minus cosine for y. At angle 0 and a cap radius of 21.6, the pointer's
        // outer end lies 19 straight above the centre.
        return juce::Point<float> (geometry.centre.x + distance * sine, geometry.centre.y - distance * cosine);
    };

    geometry.pointerFrom = alongPointer (0.15f);
    geometry.pointerTo = alongPointer (0.88f);
    return geometry;
}

QuorrelLookAndFeel::QuorrelLookAndFeel()
{
    setColour (juce::Label::textColourId, Palette::cream);
    setColour (juce::Label::textWhenEditingColourId, Palette::cream);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::cream);
    setColour (juce::PopupMenu::headerTextColourId, Palette::gold);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::pink.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::cream);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::purple);
    setColour (juce::Slider::textBoxTextColourId, Palette::cream);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, Palette::cream);
    setColour (juce::TextButton::textColourOnId, Palette::well);
    setColour (juce::ToggleButton::tickColourId, Palette::pink);
    setColour (juce::ComboBox::textColourId, Palette::cream);
    setColour (juce::TextEditor::backgroundColourId, Palette::well);
    setColour (juce::TextEditor::textColourId, Palette::cream);
    setColour (juce::TextEditor::highlightColourId, Palette::purple.withAlpha (0.45f));
    setColour (juce::TextEditor::highlightedTextColourId, Palette::cream);
    setColour (juce::TextEditor::outlineColourId, Palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::gold);
    setColour (juce::CaretComponent::caretColourId, Palette::gold);
}

//==============================================================================
void QuorrelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& buttonColour, bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    const auto alpha = enabledAlpha (button, 0.4f);
    const auto scheme = buttonColours (button, buttonColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);

    // Multiplying keeps each colour's own transparency: the plain button's empty fill stays empty
    // when disabled, and its outline goes from 0.7 to 0.28.
    g.setColour (scheme.fill.withMultipliedAlpha (alpha));
    g.fillRect (bounds);
    g.setColour (scheme.outline.withMultipliedAlpha (alpha));
    g.drawRect (bounds, 1.0f);
}

juce::Font QuorrelLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button until the cap of 11, reached at a height of about 24; a
    // height of 20 gives 9.2.
    return spaceMonoBoldFont (juce::jmin (0.46f * (float) buttonHeight, 11.0f)).withExtraKerningFactor (0.14f);
}

void QuorrelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Taken from the getter that JUCE also uses to measure button text, so a button sized to its
    // text fits what is drawn here.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (Palette::cream.withMultipliedAlpha (enabledAlpha (button, 0.4f)));
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (2), juce::Justification::centred, false);
}

void QuorrelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool)
{
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    const auto middle = (float) button.getHeight() / 2.0f;

    juce::Path diamond;
    diamond.startNewSubPath (6.5f, middle - 4.5f);
    diamond.lineTo (11.0f, middle);
    diamond.lineTo (6.5f, middle + 4.5f);
    diamond.lineTo (2.0f, middle);
    diamond.closeSubPath();

    if (button.getToggleState())
    {
        g.setColour (tick.withAlpha (0.3f));
        g.fillPath (diamond, juce::AffineTransform::scale (1.7f, 1.7f, 6.5f, middle));
        g.setColour (tick);
        g.fillPath (diamond);
    }
    else
    {
        g.setColour ((shouldDrawButtonAsHighlighted ? Palette::muted : Palette::dim).withAlpha (0.9f));
        g.strokePath (diamond, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Toggle captions stay more legible when disabled than the other widgets' text.
    g.setColour (
        (button.getToggleState() ? Palette::cream : Palette::muted).withMultipliedAlpha (enabledAlpha (button, 0.5f)));
    g.setFont (spaceMonoFont (10.0f).withExtraKerningFactor (0.14f));
    g.drawText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (18), juce::Justification::centredLeft,
                true);
}

//==============================================================================
juce::Font QuorrelLookAndFeel::getPopupMenuFont()
{
    return spaceMonoBoldFont (12.0f);
}

//==============================================================================
void QuorrelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto bounds = juce::Rectangle<float> (w, h).reduced (0.5f);

    g.setColour (Palette::well);
    g.fillRect (bounds);
    g.setColour (Palette::outline);
    g.drawRect (bounds, 1.0f);

    juce::Path arrow;
    // The arrow is placed from the right edge, not from the button area JUCE passes in: in a box
    // 100 wide it spans 83 to 91, with its tip at 87.
    arrow.addTriangle (w - 17.0f, h / 2.0f - 2.5f, w - 9.0f, h / 2.0f - 2.5f, w - 13.0f, h / 2.0f + 3.5f);
    g.setColour (Palette::gold);
    g.fillPath (arrow);
}

juce::Font QuorrelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return spaceMonoBoldFont (11.0f).withExtraKerningFactor (0.08f);
}

void QuorrelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& labelToPosition)
{
    labelToPosition.setBounds (8, 1, box.getWidth() - 22, box.getHeight() - 2);
    // getLabelFont later rebuilds the label's font from its height and kerning. Both pass through
    // unchanged here, since 11 is under the limit of 13.
    labelToPosition.setFont (getComboBoxFont (box));
}

//==============================================================================
juce::Font QuorrelLookAndFeel::getLabelFont (juce::Label& label)
{
    // Whatever family a label was given, it draws in one of the two embedded faces; only its
    // height and kerning carry over.
    const auto font = label.getFont();

    // The italic face keeps the label's full height, while the upright one below is capped: a
    // height of 16 stays 16 here but becomes 13 there.
    if (font.isItalic())
        return barlowItalicFont (font.getHeight());

    return spaceMonoBoldFont (juce::jmin (font.getHeight(), 13.0f))
        .withExtraKerningFactor (font.getExtraKerningFactor());
}

//==============================================================================
void QuorrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    const auto knob = rotaryGeometry (x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto centre = knob.centre;
    const auto radius = knob.arcRadius;

    const auto arcTo = [&] (float endAngle)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, endAngle, true);
        return arc;
    };

    const auto strokeOf = [] (float thickness)
    { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

    g.setColour (Palette::outline);
    g.strokePath (arcTo (rotaryEndAngle), strokeOf (knob.lineWidth));

    const auto valueArc = arcTo (knob.valueAngle);
    g.setColour (fill.withAlpha (0.28f));
    g.strokePath (valueArc, strokeOf (knob.lineWidth + 3.0f));
    g.setColour (fill);
    g.strokePath (valueArc, strokeOf (knob.lineWidth));

    // Lit from above: the cap's light spot sits half its radius over the centre.
    const auto capRadius = knob.capRadius;
    const juce::Rectangle<float> cap (centre.x - capRadius, centre.y - capRadius, 2.0f * capRadius, 2.0f * capRadius);
    g.setGradientFill (juce::ColourGradient (Palette::hoverFill, centre.x, centre.y - capRadius / 2.0f, Palette::well,
                                             centre.x, centre.y + capRadius, true));
    g.fillEllipse (cap);
    g.setColour (Palette::outline);
    g.drawEllipse (cap, 1.0f);

    g.setColour (Palette::cream.withMultipliedAlpha (enabledAlpha (slider, 0.4f)));
    g.drawLine ({ knob.pointerFrom, knob.pointerTo }, 2.0f);
}

juce::Label* QuorrelLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (spaceMonoFont (10.5f));
    label->setColour (juce::Label::textColourId, Palette::cream);
    label->setColour (juce::Label::backgroundColourId, Palette::well);
    label->setColour (juce::Label::outlineColourId, Palette::outline);
    label->setJustificationType (juce::Justification::centred);

    // JUCE's box copies the slider's colours into the editor it opens, over this look's own.
    for (const auto colourId : { juce::TextEditor::backgroundColourId, juce::TextEditor::textColourId,
                                 juce::TextEditor::highlightColourId, juce::TextEditor::outlineColourId })
        label->removeColour (colourId);

    label->addListener (&textBoxEditorCentring);
    return label;
}

void QuorrelLookAndFeel::TextBoxEditorCentring::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    editor.setJustification (label->getJustificationType());
}

//==============================================================================
void QuorrelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // The shorter side sets the spacing, so the strokes fit a corner that is not square.
    const auto side = (float) juce::jmin (w, h);

    g.setColour (Palette::gold.withAlpha (isMouseOver || isMouseDragging ? 0.95f : 0.55f));

    // Three parallel strokes across the corner, the longest farthest from it.
    for (int i = 1; i <= 3; ++i)
    {
        // For a 16 by 16 corner d is 4, 8 and 12, and the first stroke runs from (12, 14.5) to
        // (14.5, 12). The inset of 1.5 keeps the stroke's width inside the component.
        const auto d = (float) i * side * 0.25f;
        g.drawLine ((float) w - d, (float) h - 1.5f, (float) w - 1.5f, (float) h - d, 1.4f);
    }
}
