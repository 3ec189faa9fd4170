#include "EditorTestHelpers.h"
#include "Fonts.h"
#include "Palette.h"
#include "QuorrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    // Widgets are painted magnified, so that their half-unit edges land on whole pixels and a
    // sampled pixel is covered by one shape only.
    constexpr int magnification = 4;

    using edittest::magnified;
    using edittest::magnifiedComponent;

    /** The pixel whose top-left corner lies at the point (x, y) in component units. */
    juce::Colour pixelAt (const juce::Image& image, float x, float y)
    {
        // One pixel spans a quarter of a unit: x = 0.5 picks column 2, which covers 0.5 to 0.75.
        // Rounding down keeps the sample on the right and lower side of the point, which matters
        // for points chosen right on a shape's edge.
        return image.getPixelAt ((int) std::floor (x * (float) magnification),
                                 (int) std::floor (y * (float) magnification));
    }

    /** Equal up to the rounding of premultiplied pixels, which grows as the alpha falls. */
    testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected)
    {
        const auto alphaError = std::abs ((int) actual.getAlpha() - (int) expected.getAlpha());
        const auto channelTolerance = 2 + 128 / juce::jmax (1, (int) expected.getAlpha());
        const auto within = [channelTolerance] (juce::uint8 a, juce::uint8 b)
        { return std::abs ((int) a - (int) b) <= channelTolerance; };
        const auto channelsMatch = expected.getAlpha() == 0
                                   || (within (actual.getRed(), expected.getRed())
                                       && within (actual.getGreen(), expected.getGreen())
                                       && within (actual.getBlue(), expected.getBlue()));

        if (alphaError <= 2 && channelsMatch)
            return testing::AssertionSuccess();

        return testing::AssertionFailure()
               << "pixel " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
    }

    /** The most opaque pixel inside an area in component units: a text's solid stroke. */
    juce::Colour mostOpaquePixel (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Starts out transparent, so an area without ink returns transparent black and fails
        // against any visible text colour. Antialiased edges of the letters have lower alpha and
        // lose to the inside of a stroke.
        juce::Colour best;
        const auto pixels = area * magnification;

        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    }

    testing::AssertionResult fontIs (const juce::Font& font, const juce::Font& face, float height, float kerning)
    {
        if (font.getTypefacePtr() != face.getTypefacePtr())
            return testing::AssertionFailure()
                   << "typeface " << font.getTypefaceName() << " " << font.getTypefaceStyle() << ", expected "
                   << face.getTypefaceName() << " " << face.getTypefaceStyle();

        if (std::abs (font.getHeight() - height) > 1.0e-5f
            || std::abs (font.getExtraKerningFactor() - kerning) > 1.0e-6f)
            return testing::AssertionFailure()
                   << "height " << font.getHeight() << " kerning " << font.getExtraKerningFactor() << ", expected "
                   << height << " " << kerning;

        return testing::AssertionSuccess();
    }

    // The look-and-feel belongs to the fixture, so it outlives the widgets that test bodies create
    // and point at it with setLookAndFeel, which does not take ownership. A widget moved into the
    // fixture would have to be declared after it.
    class LookAndFeelTest : public testing::Test
    {
    protected:
        QuorrelLookAndFeel lookAndFeel;
    };
}  // namespace

TEST_F (LookAndFeelTest, StockWidgetsPaintInThePalette)
{
    // What JUCE's own painting of labels, menus, editors and carets shows under the look and feel. The
    // toggle's tick, the knob's fill and the buttons' texts have tests of their own below.
    const auto menuItem = [this] (bool highlighted)
    {
        return magnified (magnification, 100, 24,
                          [this, highlighted] (juce::Graphics& g)
                          {
                              lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, 24 }, false, true, highlighted, false,
                                                             false, "MMM", {}, nullptr, nullptr);
                          });
    };

    juce::Label label ({}, "MMM");
    label.setLookAndFeel (&lookAndFeel);
    label.setSize (60, 20);
    EXPECT_TRUE (
        sameColour (mostOpaquePixel (magnifiedComponent (magnification, label), { 0, 0, 60, 20 }), Palette::cream))
        << "label text";

    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("MMM", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (120, 24);
    auto* boxText = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (boxText, nullptr);
    EXPECT_TRUE (sameColour (mostOpaquePixel (magnifiedComponent (magnification, *boxText), boxText->getLocalBounds()),
                             Palette::cream))
        << "combo box text";

    const auto menu = magnified (magnification, 100, 24,
                                 [this] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 100, 24); });
    EXPECT_TRUE (sameColour (pixelAt (menu, 10.0f, 10.0f), Palette::panel)) << "menu background";
    EXPECT_TRUE (sameColour (mostOpaquePixel (menuItem (false), { 0, 0, 100, 24 }), Palette::cream)) << "menu item";

    const auto highlighted = menuItem (true);
    EXPECT_TRUE (sameColour (pixelAt (highlighted, 2.0f, 2.0f), Palette::pink.withAlpha (0.22f))) << "highlight";
    EXPECT_TRUE (sameColour (mostOpaquePixel (highlighted, { 0, 0, 100, 24 }), Palette::cream)) << "highlighted text";

    const auto header = magnified (magnification, 100, 24,
                                   [this] (juce::Graphics& g) {
                                       lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 100, 24 }, "MMM");
                                   });
    EXPECT_TRUE (sameColour (mostOpaquePixel (header, { 0, 0, 100, 24 }), Palette::gold)) << "menu header";

    // An editor without focus: a well in its plain outline.
    juce::TextEditor editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (100, 24);
    const auto editorImage = magnifiedComponent (magnification, editor);
    EXPECT_TRUE (sameColour (pixelAt (editorImage, 50.0f, 12.0f), Palette::well)) << "editor background";
    EXPECT_TRUE (sameColour (pixelAt (editorImage, 0.0f, 12.0f), Palette::well.overlaidWith (Palette::outline)))
        << "editor outline";

    juce::CaretComponent caret (nullptr);
    caret.setLookAndFeel (&lookAndFeel);
    caret.setSize (2, 12);
    EXPECT_TRUE (sameColour (pixelAt (magnifiedComponent (magnification, caret), 1.0f, 6.0f), Palette::gold))
        << "caret";

    label.setLookAndFeel (nullptr);
    box.setLookAndFeel (nullptr);
    editor.setLookAndFeel (nullptr);
    caret.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, ColoursNoHeadlessPaintShows)
{
    // A focused editor, a selection, text being edited, a slider's own text box (ours replaces it) and
    // the stock button texts (ours draws its own) cannot be painted here; the look and feel still hands
    // out the palette for them, and leaves the window background to the dark scheme.
    const struct
    {
        int colourId;
        juce::Colour expected;
    } table[] = {
        { juce::Label::textWhenEditingColourId, Palette::cream },
        { juce::Slider::textBoxTextColourId, Palette::cream },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::TextButton::textColourOffId, Palette::cream },
        { juce::TextButton::textColourOnId, Palette::well },
        { juce::TextEditor::textColourId, Palette::cream },
        { juce::TextEditor::highlightColourId, Palette::purple.withAlpha (0.45f) },
        { juce::TextEditor::highlightedTextColourId, Palette::cream },
        { juce::TextEditor::focusedOutlineColourId, Palette::gold },
    };

    for (const auto& row : table)
        EXPECT_EQ (lookAndFeel.findColour (row.colourId).getARGB(), row.expected.getARGB())
            << "colour id 0x" << juce::String::toHexString (row.colourId);

    const juce::LookAndFeel_V4 stock;
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId),
               stock.findColour (juce::ResizableWindow::backgroundColourId));
}

TEST_F (LookAndFeelTest, TextButtonFontScalesWithTheButtonUpToElevenUnits)
{
    // A height of 20 gives 20 * 0.46 = 9.2. At 30 the same factor would give 13.8, so the cap of
    // 11 applies.
    const struct
    {
        int buttonHeight;
        float fontHeight;
    } table[] = { { 20, 9.2f }, { 30, 11.0f } };

    juce::TextButton button;

    for (const auto& row : table)
        EXPECT_TRUE (fontIs (lookAndFeel.getTextButtonFont (button, row.buttonHeight), spaceMonoBoldFont (1.0f),
                             row.fontHeight, 0.14f))
            << "button height " << row.buttonHeight;
}

TEST_F (LookAndFeelTest, LabelsDrawInBarlowItalicOrSpaceMonoBoldKeepingHeightAndKerning)
{
    const auto otherFamily = juce::Font::getDefaultSansSerifFontName();

    // An italic or oblique style selects Barlow whatever the family, keeps the height and drops
    // the kerning. Any other font here becomes Space Mono Bold and keeps its kerning, with the
    // height capped at 13: Anton at 20 comes out at 13, while the italic at 16 stays at 16.
    const struct
    {
        const char* given;
        juce::Font font;
        juce::Font expectedFace;
        float height, kerning;
    } table[] = {
        { "Space Mono 9.5, kerning 0.18", spaceMonoFont (9.5f).withExtraKerningFactor (0.18f), spaceMonoBoldFont (1.0f),
          9.5f, 0.18f },
        { "Barlow italic 16, kerning dropped", barlowItalicFont (16.0f).withExtraKerningFactor (0.2f),
          barlowItalicFont (1.0f), 16.0f, 0.0f },
        { "another family in Italic", juce::Font (otherFamily, "Italic", 16.0f), barlowItalicFont (1.0f), 16.0f, 0.0f },
        { "another family in Bold Oblique", juce::Font (otherFamily, "Bold Oblique", 12.0f), barlowItalicFont (1.0f),
          12.0f, 0.0f },
        { "Anton 20, capped", antonFont (20.0f), spaceMonoBoldFont (1.0f), 13.0f, 0.0f },
    };

    juce::Label label;

    for (const auto& row : table)
    {
        // The label keeps the font it was given; the substitution happens when the look-and-feel
        // is asked which font to draw with.
        label.setFont (row.font);
        EXPECT_TRUE (fontIs (lookAndFeel.getLabelFont (label), row.expectedFace, row.height, row.kerning)) << row.given;
    }
}

TEST_F (LookAndFeelTest, PopupAndComboBoxFonts)
{
    EXPECT_TRUE (fontIs (lookAndFeel.getPopupMenuFont(), spaceMonoBoldFont (1.0f), 12.0f, 0.0f));

    juce::ComboBox box;
    EXPECT_TRUE (fontIs (lookAndFeel.getComboBoxFont (box), spaceMonoBoldFont (1.0f), 11.0f, 0.08f));

    box.setSize (120, 24);
    juce::Label text;
    lookAndFeel.positionComboBoxText (box, text);
    // In a box of 120 by 24 the text starts 8 units in and ends at 8 + 98 = 106, leaving 14 units
    // at the right for the arrow, with 1 unit free above and below.
    EXPECT_EQ (text.getBounds(), juce::Rectangle<int> (8, 1, 98, 22));
    EXPECT_TRUE (fontIs (text.getFont(), spaceMonoBoldFont (1.0f), 11.0f, 0.08f));
}

TEST_F (LookAndFeelTest, ComboBoxIsAWellWithAGoldArrow)
{
    juce::ComboBox box;
    const auto image = magnified (magnification, 120, 24,
                                  [&] (juce::Graphics& g)
                                  { lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box); });

    EXPECT_TRUE (sameColour (pixelAt (image, 30.0f, 12.0f), Palette::well));
    EXPECT_TRUE (sameColour (pixelAt (image, 0.5f, 12.0f), Palette::outline));
    EXPECT_TRUE (sameColour (pixelAt (image, 0.0f, 12.0f), juce::Colours::transparentBlack));
    EXPECT_TRUE (sameColour (pixelAt (image, 107.0f, 14.5f), Palette::gold));  // just above its tip
    EXPECT_TRUE (sameColour (pixelAt (image, 107.0f, 16.0f), Palette::well));  // below its tip
}

TEST_F (LookAndFeelTest, ButtonBackgroundColourFollowsStateSettingAndColour)
{
    const auto none = juce::Colours::transparentBlack;
    const auto plainOutline = Palette::muted.withAlpha (0.7f);
    const auto hoverOutline = Palette::gold.withAlpha (0.8f);
    const auto normal = juce::Button::buttonNormal;
    const auto over = juce::Button::buttonOver;
    const auto down = juce::Button::buttonDown;

    const struct
    {
        const char* name;
        bool on, setting;
        std::optional<juce::Colour> buttonColour;
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour fill, outline;
    } table[] = {
        { "setting, on", true, true, {}, normal, true, Palette::purple, Palette::purpleDark },
        { "setting, on, pink", true, true, Palette::pink, normal, true, Palette::purple, Palette::purpleDark },
        { "setting, off", false, true, {}, normal, true, none, plainOutline },
        { "setting, off, pink", false, true, Palette::pink, normal, true, Palette::pink, Palette::pinkDark },
        { "on", true, false, {}, normal, true, Palette::pink, Palette::pinkDark },
        { "off, pink", false, false, Palette::pink, normal, true, Palette::pink, Palette::pinkDark },
        { "off, gold", false, false, Palette::gold, normal, true, Palette::purple, Palette::purpleDark },
        { "off, purple", false, false, Palette::purple, normal, true, Palette::purple, Palette::purpleDark },
        { "off, cream", false, false, Palette::cream, normal, true, none, plainOutline },
        { "plain", false, false, {}, normal, true, none, plainOutline },
        { "plain, hovered", false, false, {}, over, true, Palette::hoverFill, hoverOutline },
        { "plain, pressed", false, false, {}, down, true, Palette::hoverFill, hoverOutline },
        { "pink, hovered", false, false, Palette::pink, over, true, Palette::pink.brighter (0.08f), Palette::pinkDark },
        { "pink, pressed", false, false, Palette::pink, down, true, Palette::pink, Palette::pinkDark },
        { "setting, on, hovered", true, true, {}, over, true, Palette::purple.brighter (0.08f), Palette::purpleDark },
        { "setting, on, disabled",
          true,
          true,
          {},
          normal,
          false,
          Palette::purple.withAlpha (0.4f),
          Palette::purpleDark.withAlpha (0.4f) },
        { "plain, disabled", false, false, {}, normal, false, none, plainOutline.withMultipliedAlpha (0.4f) },
    };

    for (const auto& row : table)
    {
        juce::TextButton button;
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (40, 20);
        button.setToggleState (row.on, juce::dontSendNotification);
        button.setEnabled (row.enabled);

        if (row.setting)
            button.getProperties().set ("setting", true);

        if (row.buttonColour.has_value())
        {
            button.setColour (juce::TextButton::buttonColourId, *row.buttonColour);
            button.setColour (juce::TextButton::buttonOnColourId, *row.buttonColour);
        }

        button.setState (row.state);
        const auto image = magnifiedComponent (magnification, button);

        // The outline is one unit wide, half a unit in from the edge; inside it lies the fill.
        const auto edge = row.fill.overlaidWith (row.outline);
        EXPECT_TRUE (sameColour (pixelAt (image, 10.0f, 10.0f), row.fill)) << row.name << ": fill";
        EXPECT_TRUE (sameColour (pixelAt (image, 0.5f, 10.0f), edge)) << row.name << ": left edge";
        EXPECT_TRUE (sameColour (pixelAt (image, 20.0f, 1.25f), edge)) << row.name << ": top edge";
        EXPECT_TRUE (sameColour (pixelAt (image, 0.0f, 10.0f), none)) << row.name << ": margin";
    }
}

TEST_F (LookAndFeelTest, ButtonTextIsCreamAndFadesWhenDisabled)
{
    for (const auto enabled : { true, false })
    {
        juce::TextButton button ("MMM");
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (60, 24);
        button.setEnabled (enabled);

        const auto text = mostOpaquePixel (magnifiedComponent (magnification, button), { 3, 3, 54, 18 });
        EXPECT_TRUE (sameColour (text, Palette::cream.withAlpha (enabled ? 1.0f : 0.4f))) << "enabled " << enabled;
    }
}

TEST_F (LookAndFeelTest, ToggleButtonShowsAGlowingDiamondWhenOnAndAnOutlineWhenOff)
{
    // The diamond reaches 4.5 units from its centre (6.5, 10), the glow 1.7 times as far. An
    // off diamond is only outlined: its left tip at (2, 10) is drawn, its inside is not.
    const juce::Point<float> inside { 3.5f, 10.0f }, leftTip { 2.0f, 10.0f };

    const struct
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour centre, glow;
        juce::Point<float> edgePoint;
        juce::Colour edge, text;
    } table[] = {
        { "on", true, juce::Button::buttonNormal, true, Palette::pink, Palette::pink.withAlpha (0.3f), inside,
          Palette::pink, Palette::cream },
        { "on, disabled", true, juce::Button::buttonNormal, false, Palette::pink, Palette::pink.withAlpha (0.3f),
          inside, Palette::pink, Palette::cream.withAlpha (0.5f) },
        { "off", false, juce::Button::buttonNormal, true, juce::Colours::transparentBlack,
          juce::Colours::transparentBlack, leftTip, Palette::dim.withAlpha (0.9f), Palette::muted },
        { "off, hovered", false, juce::Button::buttonOver, true, juce::Colours::transparentBlack,
          juce::Colours::transparentBlack, leftTip, Palette::muted.withAlpha (0.9f), Palette::muted },
        { "off, disabled", false, juce::Button::buttonNormal, false, juce::Colours::transparentBlack,
          juce::Colours::transparentBlack, leftTip, Palette::dim.withAlpha (0.9f), Palette::muted.withAlpha (0.5f) },
    };

    for (const auto& row : table)
    {
        juce::ToggleButton button ("WORD");
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (80, 20);
        button.setToggleState (row.on, juce::dontSendNotification);
        button.setEnabled (row.enabled);
        button.setState (row.state);
        const auto image = magnifiedComponent (magnification, button);

        EXPECT_TRUE (sameColour (pixelAt (image, 6.5f, 10.0f), row.centre)) << row.name << ": centre";
        EXPECT_TRUE (sameColour (pixelAt (image, row.edgePoint.x, row.edgePoint.y), row.edge)) << row.name << ": edge";
        EXPECT_TRUE (sameColour (pixelAt (image, 13.0f, 10.0f), row.glow)) << row.name << ": glow";
        EXPECT_TRUE (sameColour (pixelAt (image, 14.5f, 10.0f), juce::Colours::transparentBlack))
            << row.name << ": past glow";
        EXPECT_TRUE (sameColour (mostOpaquePixel (image, { 18, 0, 62, 20 }), row.text)) << row.name << ": text";
    }
}

TEST_F (LookAndFeelTest, RotaryGeometryOfTheKnob)
{
    const struct
    {
        int x, y, width, height;
        float size, centreX, centreY, arcRadius, lineWidth, capRadius;
    } table[] = {
        { 0, 0, 84, 54, 50.0f, 42.0f, 27.0f, 23.0f, 3.25f, 18.0f },
        { 10, 20, 50, 50, 46.0f, 35.0f, 45.0f, 21.0f, 3.0f, 16.56f },  // 0.065 s is just below the minimum
        { 0, 0, 30, 40, 26.0f, 15.0f, 20.0f, 11.0f, 3.0f, 9.36f },
    };

    for (const auto& row : table)
    {
        const auto knob = rotaryGeometry (row.x, row.y, row.width, row.height, 0.0f, -2.5f, 2.5f);
        const auto name = juce::String (row.width) + " by " + juce::String (row.height);

        EXPECT_FLOAT_EQ (knob.size, row.size) << name;
        EXPECT_FLOAT_EQ (knob.centre.x, row.centreX) << name;
        EXPECT_FLOAT_EQ (knob.centre.y, row.centreY) << name;
        EXPECT_FLOAT_EQ (knob.arcRadius, row.arcRadius) << name;
        EXPECT_FLOAT_EQ (knob.lineWidth, row.lineWidth) << name;
        EXPECT_FLOAT_EQ (knob.capRadius, row.capRadius) << name;
    }

    // 70 % of the way from -2.5 to 2.5 rad is 1 rad; the pointer runs from 0.15 to 0.88 of the
    // cap radius along it.
    const auto knob = rotaryGeometry (0, 0, 84, 54, 0.7f, -2.5f, 2.5f);
    // Angles count clockwise from twelve o'clock, hence sine for x and minus cosine for y, which
    // grows downwards. With a cap radius of 18 the pointer runs from 0.15 * 18 = 2.7 to 0.88 * 18
    // = 15.84 units from the centre.
    EXPECT_NEAR (knob.valueAngle, 1.0f, 1.0e-6f);
    EXPECT_NEAR (knob.pointerFrom.x, 42.0f + 2.7f * std::sin (1.0f), 1.0e-4f);
    EXPECT_NEAR (knob.pointerFrom.y, 27.0f - 2.7f * std::cos (1.0f), 1.0e-4f);
    EXPECT_NEAR (knob.pointerTo.x, 42.0f + 15.84f * std::sin (1.0f), 1.0e-4f);
    EXPECT_NEAR (knob.pointerTo.y, 27.0f - 15.84f * std::cos (1.0f), 1.0e-4f);
}

TEST_F (LookAndFeelTest, RotaryKnobDrawsTrackValueArcCapAndPointer)
{
    // From nine to three o'clock, half way: the value arc covers the left quarter, the
    // pointer points straight up. Centre (42, 27), arc radius 23, line width 3.25, cap 18.
    const auto quarter = juce::MathConstants<float>::halfPi / 2.0f;
    const auto onArc = [] (float angle, float radius)
    { return juce::Point<float> (42.0f + radius * std::sin (angle), 27.0f - radius * std::cos (angle)); };

    for (const auto enabled : { true, false })
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setEnabled (enabled);

        const auto image = magnified (magnification, 84, 54,
                                      [&] (juce::Graphics& g)
                                      {
                                          lookAndFeel.drawRotarySlider (g, 0, 0, 84, 54, 0.5f,
                                                                        -juce::MathConstants<float>::halfPi,
                                                                        juce::MathConstants<float>::halfPi, slider);
                                      });

        const auto pixel = [&image] (juce::Point<float> p) { return pixelAt (image, p.x, p.y); };
        const auto name = enabled ? "enabled" : "disabled";

        EXPECT_TRUE (sameColour (pixel (onArc (-quarter, 23.0f)), Palette::purple)) << name << ": value arc";
        EXPECT_TRUE (sameColour (pixel (onArc (-quarter, 25.6f)), Palette::purple.withAlpha (0.28f)))
            << name << ": halo";
        EXPECT_TRUE (sameColour (pixel (onArc (quarter, 23.0f)), Palette::outline)) << name << ": track";
        EXPECT_TRUE (sameColour (pixel (onArc (quarter, 24.2f)), Palette::outline)) << name << ": track edge";
        EXPECT_TRUE (sameColour (pixel (onArc (quarter, 25.1f)), juce::Colours::transparentBlack))
            << name << ": past track";
        EXPECT_TRUE (sameColour (pixelAt (image, 42.0f, 45.0f), Palette::outline)) << name << ": cap outline";

        // The cap's light spot, half its radius above the centre, lies under the pointer.
        const auto pointer = enabled ? Palette::cream
                                     : Palette::hoverFill.overlaidWith (Palette::cream.withAlpha (0.4f));
        EXPECT_TRUE (sameColour (pixelAt (image, 42.0f, 18.0f), pointer)) << name << ": pointer";

        const auto shade = pixelAt (image, 30.0f, 27.0f);
        EXPECT_EQ (shade.getAlpha(), 255) << name;
        EXPECT_GE (shade.getRed(), Palette::well.getRed()) << name;
        EXPECT_LE (shade.getRed(), Palette::hoverFill.getRed()) << name;
    }
}

TEST_F (LookAndFeelTest, SliderTextBoxIsACentredWell)
{
    juce::Slider slider;
    // The look-and-feel returns a new label that its caller must delete, so the test takes
    // ownership of it.
    std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (slider));

    // The font stored in the label is the regular face, and differs from the one it is drawn with,
    // which is checked at the end.
    EXPECT_TRUE (fontIs (box->getFont(), spaceMonoFont (1.0f), 10.5f, 0.0f));
    EXPECT_EQ (box->findColour (juce::Label::textColourId), Palette::cream);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), Palette::well);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), Palette::outline);
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));

    // Labels draw in the bold face, so the box text shows in Space Mono Bold.
    EXPECT_TRUE (fontIs (lookAndFeel.getLabelFont (*box), spaceMonoBoldFont (1.0f), 10.5f, 0.0f));
}

TEST_F (LookAndFeelTest, CornerResizerDrawsThreeGoldStrokes)
{
    const struct
    {
        bool over, dragging;
        float alpha;
    } table[] = { { false, false, 0.55f }, { true, false, 0.95f }, { false, true, 0.95f } };

    for (const auto& row : table)
    {
        const auto image = magnified (magnification, 16, 16,
                                      [&] (juce::Graphics& g)
                                      { lookAndFeel.drawCornerResizer (g, 16, 16, row.over, row.dragging); });

        // The stroke at d runs from (16 - d, 14.5) to (14.5, 16 - d) and crosses the diagonal
        // at (30.5 - d) / 2; between the strokes and beyond the third the corner stays clear.
        for (const auto d : { 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 16.0f })
        {
            const auto onStroke = d == 4.0f || d == 8.0f || d == 12.0f;
            const auto expected = onStroke ? Palette::gold.withAlpha (row.alpha) : juce::Colours::transparentBlack;
            const auto crossing = (30.5f - d) / 2.0f;

            EXPECT_TRUE (sameColour (pixelAt (image, crossing, crossing), expected))
                << "d " << d << ", over " << row.over << ", dragging " << row.dragging;
        }
    }
}
