#pragma once

#include <juce_graphics/juce_graphics.h>

/** The upwards dashed arrow U+21E1 that leads a drag caption. */
constexpr juce::juce_wchar captionArrow = 0x21e1;

/** Draws "⇡ " followed by the caption in one line, centred in the area, shortened with an ellipsis
    when too wide, in the font and colour given. The embedded fonts have no glyph for the arrow and
    JUCE 7 looks in no other font, so its place in the line is drawn as a path instead: a head and
    two dashes, as wide as the glyph's advance and as tall as the font's capitals. */
void drawArrowCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption,
                       const juce::Font& font, juce::Colour colour);
