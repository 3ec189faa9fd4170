/*
 * Paints a flat labelled chip and, once a press has moved far enough, hands the provider's files
 * to the system's drag and drop. The hover flag only picks colours in paint. dragStarted goes by
 * reference to dragFilesOutOncePerPress, which sets it, so further movement in the same press
 * cannot call the provider again.
 */
#include "DragChip.h"
#include "ArrowCaption.h"
#include "ExternalFileDrag.h"
#include "Fonts.h"
#include "Palette.h"

DragChip::DragChip (juce::String label, std::function<juce::StringArray()> provider)
    : filesProvider (std::move (provider)),
      caption (std::move (label))
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

// The members go in reverse order of declaration: the caption, then the provider.
DragChip::~DragChip() = default;

void DragChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void DragChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void DragChip::mouseDown (const juce::MouseEvent&)
{
    // Cleared here as well as on release, so a press starts fresh even if the last release never
    // arrived.
    dragStarted = false;
}

void DragChip::mouseDrag (const juce::MouseEvent& event)
{
    dragFilesOutOncePerPress (dragStarted, event, *this, filesProvider);
}

void DragChip::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}

void DragChip::paint (juce::Graphics& g)
{
    const auto chip = getLocalBounds().toFloat().reduced (0.5f);

    // This flag is public and read only here, so changing it shows at the next repaint.
    if (accent)
        g.setColour (Palette::purple.withAlpha (hover ? 1.0f : 0.92f));
    else
        g.setColour (hover ? Palette::hoverFill : juce::Colours::transparentBlack);

    g.fillRect (chip);

    if (accent)
        g.setColour (Palette::purpleDark);
    else
        g.setColour (hover ? Palette::purple.withAlpha (0.8f) : Palette::muted.withAlpha (0.7f));

    g.drawRect (chip, 1.0f);

    drawArrowCaption (g, getLocalBounds().toFloat(), caption, spaceMonoBoldFont (10.5f).withExtraKerningFactor (0.12f),
                      Palette::cream);
}
