#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The editor's hand-made look. Every wobble comes from a hash of a seed and a position, never from a random
// generator, so equal arguments always draw the same outline and components differ only by their seeds.
// Coordinates and sizes are in content units.

/** A pseudo-random value in [-1, 1] for a seed and an integer index. */
float hashValue (int seed, int index);

/** Smooth noise in [-1, 1]: equals hashValue (seed, k) at every integer k and eases between them. A position
    that is not finite gives 0. */
float valueNoise (int seed, float position);

/** An open path from one point to the other, displaced along the line's normal by up to amplitude, with a point
    every segment units (at least three points). Empty when the points coincide or are not finite; a
    non-positive segment gives three points, a non-finite amplitude none of the displacement. */
juce::Path roughLinePath (juce::Point<float> from, juce::Point<float> to, int seed, float amplitude, float segment);

/** A closed path round the rectangle, clockwise from its top-left corner, through its four corners exactly and
    displaced between them along each edge's normal by up to amplitude. Empty for a rectangle without area or
    with non-finite bounds; a non-positive segment gives two points per edge, a non-finite amplitude none of the
    displacement. */
juce::Path roughRectPath (const juce::Rectangle<float>& area, int seed, float amplitude, float segment);

/** A copy of the path, element for element, with every point bent by sine offsets of up to amountX and amountY.
    A non-finite amount bends nothing. */
juce::Path wobblePath (const juce::Path& path, int seed, float amountX, float amountY);

/** count concentric wobbly rings in pink, dark purple and dark gold, fading out towards the edge, blurred, in a
    size by size image. A null image when size is not positive; a transparent one without rings. */
juce::Image makeRingTexture (int size, int count, int seed);

/** dots grain dots of the colour (its own alpha replaced), gathered towards the centre of a width by height
    image and fading towards its edges. A null image when either side is not positive. */
juce::Image makeGrainTexture (int width, int height, int seed, juce::Colour colour, int dots);

/** A section panel: a pink outline shadow moved right and down by offset (at the given alpha), the panel fill
    and a faint cream outline. */
void drawPanel (juce::Graphics& g, const juce::Rectangle<float>& area, int seed, float offset, float alpha);

/** A panel with its title in gold at the top left and its subtitle at the top right. */
void drawSection (juce::Graphics& g, juce::Rectangle<int> area, int seed, const juce::String& title,
                  const juce::String& subtitle);

/** One paint drip hanging from the line y = top, size units long, with droplets and a highlight. It depends
    only on x, size and the colour; nothing is drawn for non-finite or absurdly large arguments. */
void drawFigure (juce::Graphics& g, float x, float top, float size, juce::Colour colour);

/** A waveform of peak magnitudes, one column per pixel of the area: a bar of the colour, at least 1 high,
    inside a halo 1.5 higher at each end. Peaks that are not finite count as silence. */
void drawPeaks (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& peaks, juce::Colour colour,
                float scale);

/** "350 ms" below one second, "1.50 s" from one second on. A duration that is negative or not finite shows as
    "0 ms". */
juce::String formatDuration (double seconds);
