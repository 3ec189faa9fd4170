#include "ArrowCaption.h"
#include "DragChip.h"
#include "DragTestHelpers.h"
#include "Fonts.h"
#include "Palette.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int chipWidth = 120;
    constexpr int chipHeight = 24;

    // Painted twice as large, so that the outline's half-pixel edges land on whole pixels.
    constexpr int magnification = 2;

    /** The chip's inside, clear of the outline, in magnified pixels. */
    const juce::Rectangle<int> inside { 4, 4, 2 * chipWidth - 8, 2 * chipHeight - 8 };

    struct ProviderCalls
    {
        // The returned function keeps a pointer to this object, so the counter must be declared
        // before the chip that holds the function. The paths are copied into it.
        std::function<juce::StringArray()> provider (juce::StringArray paths)
        {
            return [this, paths]
            {
                ++count;
                return paths;
            };
        }

        int count = 0;
    };
}  // namespace

TEST (DragChip, FillAndOutlineFollowAccentAndHover)
{
    const struct
    {
        bool accent, hover;
        juce::Colour fill, outline;
    } table[] = {
        { true, false, Palette::purple.withAlpha (0.92f), Palette::purpleDark },
        { true, true, Palette::purple, Palette::purpleDark },
        { false, false, juce::Colours::transparentBlack, Palette::muted.withAlpha (0.7f) },
        { false, true, Palette::hoverFill, Palette::purple.withAlpha (0.8f) },
    };

    for (const auto& row : table)
    {
        DragChip chip ("RISER WAV", {});
        chip.setSize (chipWidth, chipHeight);
        chip.accent = row.accent;

        // Hover comes and goes with the mouse.
        chip.mouseEnter (edittest::mouseEvent (chip, { 5.0f, 5.0f }, { 5.0f, 5.0f }));

        if (! row.hover)
            chip.mouseExit (edittest::mouseEvent (chip, { -5.0f, 5.0f }, { 5.0f, 5.0f }));

        const auto image = edittest::magnifiedComponent (magnification, chip);
        const auto context = juce::String ("accent ") + (row.accent ? "on" : "off") + ", hover "
                             + (row.hover ? "on" : "off");

        EXPECT_EQ (image.getPixelAt (6, 6), edittest::layeredPixel ({ row.fill })) << context;
        EXPECT_EQ (image.getPixelAt (1, 20), edittest::layeredPixel ({ row.fill, row.outline })) << context;
        EXPECT_EQ (image.getPixelAt (2 * chipWidth - 2, 2 * chipHeight - 3),
                   edittest::layeredPixel ({ row.fill, row.outline }))
            << context;
        EXPECT_EQ (image.getPixelAt (0, 20), juce::Colour()) << context << ": outside the outline";
    }
}

TEST (DragChip, DrawsItsCaptionBehindTheArrowInCream)
{
    for (const auto* label : { "RISER WAV", "STEMS" })
    {
        DragChip chip (label, {});
        chip.setSize (chipWidth, chipHeight);

        const auto caption = edittest::magnified (
            magnification, chipWidth, chipHeight,
            [label] (juce::Graphics& g)
            {
                drawArrowCaption (g, { (float) chipWidth, (float) chipHeight }, label,
                                  spaceMonoBoldFont (10.5f).withExtraKerningFactor (0.12f), Palette::cream);
            });

        EXPECT_TRUE (edittest::sameRegion (edittest::magnifiedComponent (magnification, chip), caption, inside))
            << label;
    }
}

TEST (DragChip, ShowsTheDraggingHandFromTheStart)
{
    DragChip chip ("RISER WAV", {});
    EXPECT_TRUE (chip.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);
}

TEST (DragChip, AsksItsProviderOncePerPressFromEightPixels)
{
    const auto existing = juce::File::createTempFile (".wav");
    ASSERT_TRUE (existing.replaceWithText ("riser"));

    // An empty list is an answer too: the chip must not ask again during the same press just
    // because it got no files.
    for (const auto& paths : { juce::StringArray(), juce::StringArray (existing.getFullPathName()) })
    {
        ProviderCalls calls;
        DragChip chip ("RISER WAV", calls.provider (paths));
        chip.setSize (chipWidth, chipHeight);

        edittest::Press shortPress (chip, { 60.0f, 12.0f });
        // One pixel short of the eight that start a drag.
        shortPress.dragBy (7.0f, 0.0f);
        shortPress.release();
        EXPECT_EQ (calls.count, 0);

        edittest::Press press (chip, { 60.0f, 12.0f });
        press.dragBy (7.5f, 0.0f);
        press.dragBy (30.0f, 0.0f);
        press.dragBy (0.0f, 40.0f);
        // Three moves, one request. The short press before added none.
        EXPECT_EQ (calls.count, 1) << paths.size() << " paths";

        // A press that follows, released or not, asks again.
        edittest::Press next (chip, { 20.0f, 12.0f });
        // Straight up, so the distance counts in any direction and not only to the right.
        next.dragBy (0.0f, -9.0f);
        next.release();
        EXPECT_EQ (calls.count, 2) << paths.size() << " paths";
    }

    existing.deleteFile();
}

TEST (DragChip, WithoutAProviderADragDoesNothing)
{
    // Calling an empty provider would throw.
    DragChip chip ("RISER WAV", {});
    chip.setSize (chipWidth, chipHeight);

    edittest::Press press (chip, { 60.0f, 12.0f });
    // Far enough to reach the point where the provider would be called.
    EXPECT_NO_THROW (press.dragBy (30.0f, 0.0f));
    press.release();
}
