#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's fifteen opaque colours; variants are made where they are used. */
namespace Palette
{
    inline const juce::Colour background { 0xff180d17 };
    inline const juce::Colour well { 0xff0f070e };
    inline const juce::Colour panel { 0xff241a23 };
    inline const juce::Colour hoverFill { 0xff2d2030 };
    inline const juce::Colour outline { 0xff31242f };
    inline const juce::Colour dim { 0xff6e5f6b };
    inline const juce::Colour muted { 0xffb0a3ad };
    inline const juce::Colour cream { 0xfff7f3eb };
    inline const juce::Colour gold { 0xffe9b94d };
    inline const juce::Colour goldDark { 0xffba8323 };
    inline const juce::Colour pink { 0xffef45a0 };
    inline const juce::Colour pinkDark { 0xffca2986 };
    inline const juce::Colour purple { 0xff8b4ec4 };
    inline const juce::Colour purpleDark { 0xff6f2eac };
    inline const juce::Colour purpleLight { 0xffaa77d9 };
}  // namespace Palette
