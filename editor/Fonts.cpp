#include "Fonts.h"

#include <BinaryData.h>

juce::Font makeTypefaceFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        jassertfalse;  // the font files are part of the build and always parse
        return juce::Font (height);
    }

    // JUCE 7 has no FontOptions: the font keeps this typeface as long as nobody changes its style,
    // which would swap it for a lookup among the installed fonts.
    return juce::Font (typeface).withHeight (height);
}

namespace
{
    juce::Typeface::Ptr embeddedTypeface (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}  // namespace

// Each typeface is parsed on the first call only; a function-local static is made once even when
// two threads ask at the same time.

juce::Font antonFont (float height)
{
    static const auto typeface = embeddedTypeface (BinaryData::AntonRegular_ttf, BinaryData::AntonRegular_ttfSize);
    return makeTypefaceFont (typeface, height);
}

juce::Font spaceMonoFont (float height)
{
    static const auto typeface = embeddedTypeface (BinaryData::SpaceMonoRegular_ttf,
                                                   BinaryData::SpaceMonoRegular_ttfSize);
    return makeTypefaceFont (typeface, height);
}

juce::Font spaceMonoBoldFont (float height)
{
    static const auto typeface = embeddedTypeface (BinaryData::SpaceMonoBold_ttf, BinaryData::SpaceMonoBold_ttfSize);
    return makeTypefaceFont (typeface, height);
}

juce::Font barlowItalicFont (float height)
{
    static const auto typeface = embeddedTypeface (BinaryData::BarlowCondensedItalic_ttf,
                                                   BinaryData::BarlowCondensedItalic_ttfSize);
    return makeTypefaceFont (typeface, height);
}
