#include "ArrowCaption.h"

namespace
{
    float capHeight (const juce::Font& font)
    {
        juce::GlyphArrangement capital;
        capital.addLineOfText (font, "H", 0.0f, 0.0f);

        juce::Path outline;
        capital.createPath (outline);
        return -outline.getBounds().getY();
    }

    /** The arrow standing on the baseline, centred between left and right, its tip at the
        capitals' height. Stem and dashes are about as thick as Space Mono Bold's strokes, which
        measure a sixth of its cap height. */
    juce::Path dashedUpArrow (float left, float right, float baseline, float height)
    {
        const auto centre = (left + right) * 0.5f;
        const auto top = baseline - height;
        const auto headHalfWidth = juce::jmin ((right - left) * 0.38f, height * 0.45f);
        const auto headHeight = height * 0.42f;
        const auto stem = height * 0.16f;
        const auto gap = height * 0.1f;
        const auto dash = (height - headHeight - 2.0f * gap) * 0.5f;

        juce::Path arrow;
        arrow.addTriangle (centre, top, centre + headHalfWidth, top + headHeight, centre - headHalfWidth,
                           top + headHeight);
        arrow.addRectangle (centre - stem * 0.5f, top + headHeight + gap, stem, dash);
        arrow.addRectangle (centre - stem * 0.5f, baseline - dash, stem, dash);
        return arrow;
    }
}  // namespace

void drawArrowCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption,
                       const juce::Font& font, juce::Colour colour)
{
    // Laid out as Graphics::drawText lays out one line, so the caption sits where the full text
    // would put it.
    juce::GlyphArrangement line;
    line.addCurtailedLineOfText (font, juce::String::charToString (captionArrow) + " " + caption, 0.0f, 0.0f,
                                 area.getWidth(), true);
    line.justifyGlyphs (0, line.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                        juce::Justification::centred);

    g.setColour (colour);

    // An area too narrow for even the arrow leaves only the ellipsis.
    if (line.getNumGlyphs() > 0 && line.getGlyph (0).getCharacter() == captionArrow)
    {
        const auto& glyph = line.getGlyph (0);
        const auto extraKerning = font.getExtraKerningFactor() * font.getHeight() * font.getHorizontalScale();

        g.fillPath (
            dashedUpArrow (glyph.getLeft(), glyph.getRight() - extraKerning, glyph.getBaselineY(), capHeight (font)));
        line.removeRangeOfGlyphs (0, 1);
    }

    line.draw (g);
}
