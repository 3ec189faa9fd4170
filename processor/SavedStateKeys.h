#pragma once

#include <juce_core/juce_core.h>

/** The names in a saved state's tree, as hosts keep them in their projects. */
namespace SavedStateKeys
{
    inline const juce::Identifier sourceAudio { "SOURCE_AUDIO" };
    inline const juce::Identifier sourcePath { "sourcePath" };
    inline const juce::Identifier wordStart { "wordStart" };
    inline const juce::Identifier flac { "flac" };
    inline const juce::Identifier rate { "rate" };
    inline const juce::Identifier gain { "gain" };
    inline const juce::Identifier name { "name" };
} // namespace SavedStateKeys
