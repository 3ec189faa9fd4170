#include "CaldervaneEditor.h"
#include "DrawingHelpers.h"
#include "EditorTestHelpers.h"
#include "Palette.h"

#include <gtest/gtest.h>

namespace
{
    struct EditorTest : testing::Test
    {
        // Declared before the editor, which is built from it, so that it is constructed first and
        // destroyed last.
        CaldervaneProcessor processor;
        CaldervaneEditor editor { processor };

        juce::AffineTransform contentTransform() { return editor.getChildComponent (0)->getTransform(); }
    };
}  // namespace

TEST (EditorScale, FitsTheMainScreenBetweenFourFifthsAndFullSize)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        float scale;
        int width, height;
    };

    // The smaller of width / 900 and height / 560, held within 0.8 to 1. For 800 by 500 that is
    // 0.889 against 0.893: the width decides, and 560 * 8 / 9 = 497.8 rounds to 498. 600 by 400
    // would give 0.667 and is raised to 0.8.
    const Case cases[] = {
        { { 0, 0, 800, 500 }, 8.0f / 9.0f, 800, 498 },
        { { 0, 0, 600, 400 }, 0.8f, 720, 448 },
        { { 0, 0, 2560, 1440 }, 1.0f, 900, 560 },
        { { 0, 0, 900, 560 }, 1.0f, 900, 560 },
        { { 0, 0, 0, 0 }, 0.8f, 720, 448 },
    };

    for (const auto& c : cases)
    {
        const auto scale = CaldervaneEditor::initialScale (&c.userArea);
        EXPECT_FLOAT_EQ (scale, c.scale) << c.userArea.toString();
        EXPECT_EQ (juce::roundToInt (900.0f * scale), c.width) << c.userArea.toString();
        EXPECT_EQ (juce::roundToInt (560.0f * scale), c.height) << c.userArea.toString();
    }

    EXPECT_FLOAT_EQ (CaldervaneEditor::initialScale (nullptr), 1.0f);
}

TEST_F (EditorTest, OpensAtTheSizeOfItsScreenAndResizesAtTheContentsAspect)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto scale = CaldervaneEditor::initialScale (display != nullptr ? &display->userArea : nullptr);
    EXPECT_EQ (editor.getWidth(), juce::roundToInt (900.0f * scale));
    EXPECT_EQ (editor.getHeight(), juce::roundToInt (560.0f * scale));

    EXPECT_TRUE (editor.isResizable());
    EXPECT_NE (editor.resizableCorner, nullptr);

    // The limits are 0.8 and 2 times 900 by 560, so both corners of the range have the fixed
    // aspect ratio.
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 720);
    EXPECT_EQ (limits->getMinimumHeight(), 448);
    EXPECT_EQ (limits->getMaximumWidth(), 1800);
    EXPECT_EQ (limits->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 900.0 / 560.0);

    auto* content = editor.getChildComponent (0);
    ASSERT_NE (dynamic_cast<CaldervaneContent*> (content), nullptr);
    EXPECT_EQ (&content->getLookAndFeel() == &editor.getLookAndFeel(), false);  // the content has its own
}

TEST_F (EditorTest, ScalesTheContentByItsWidthAndNeverBySomethingWithoutAnInverse)
{
    const std::pair<int, float> widths[] = { { 1800, 2.0f }, { 720, 0.8f }, { 450, 0.5f }, { 900, 1.0f } };

    for (const auto& [width, scale] : widths)
    {
        editor.setSize (width, juce::roundToInt ((float) width * 560.0f / 900.0f));
        EXPECT_FLOAT_EQ (contentTransform().mat00, scale) << width;
        EXPECT_FLOAT_EQ (contentTransform().mat11, scale) << width;
        // The bounds are those before the transform: resizing must not lay the content out again.
        EXPECT_EQ (editor.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 900, 560));
    }

    // Scaling by a width of 0 would give a matrix without an inverse, so an empty editor must keep
    // a usable transform and still paint.
    for (const auto width : { 0, -5 })
    {
        editor.setSize (width, 0);
        EXPECT_FALSE (contentTransform().isSingularity()) << width;
        edittest::paintedImage (1, 1, [this] (juce::Graphics& g) { editor.paintEntireComponent (g, true); });
    }
}

TEST_F (EditorTest, ShowsTheBackgroundWhereTheContentDoesNotReach)
{
    // A host that ignores the aspect ratio: the content fills the width, the band below is background.
    editor.setSize (450, 400);
    const auto image = edittest::paintedComponent (editor);

    // At width 450 the scale is 0.5, so the content ends at row 280 and row 395 lies below it.
    EXPECT_EQ (image.getPixelAt (225, 395), Palette::background);
    EXPECT_EQ (image.getPixelAt (10, 300), Palette::background);

    // The content is really drawn at half size: a spot of the RISER panel with nothing on it.
    EXPECT_EQ (image.getPixelAt (200, 186), Palette::panel);
    // Doubled, this is the content's point (700, 172).
    EXPECT_EQ (image.getPixelAt (350, 86), Palette::panel);
}

// Blurring the rings is nearly all of what opening a window costs, and hosts open and close windows
// often: every window of the process draws the one image, made once.
TEST (EditorWindows, ShareOneRingTextureMadeOnce)
{
    CaldervaneProcessor processor, other;
    CaldervaneContent first (processor), second (other);

    EXPECT_EQ (first.ringTexture.getPixelData(), second.ringTexture.getPixelData());
    EXPECT_TRUE (edittest::samePixels (first.ringTexture, makeRingTexture (1400, 14, 11)));
}
