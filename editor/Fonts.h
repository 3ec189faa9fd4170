#pragma once

#include <juce_graphics/juce_graphics.h>

/** Fonts of the typefaces compiled into the program, at a height in content units. Each getter
    makes its typeface once per process; every font it returns shares it. */
juce::Font antonFont (float height);
juce::Font spaceMonoFont (float height);
juce::Font spaceMonoBoldFont (float height);
juce::Font barlowItalicFont (float height);

/** A font of the typeface at the height, or JUCE's default font of that height when the typeface
    did not load (null, or nameless as JUCE 7 leaves it when the font bytes do not parse). */
juce::Font makeTypefaceFont (const juce::Typeface::Ptr& typeface, float height);
