#pragma once

#include <juce_core/juce_core.h>

/** The names in a saved state's tree, as hosts keep them in their projects. */
namespace SavedStateKeys
{
    /** The type of the parameter tree and of every saved state's root. */
    inline const juce::Identifier stateType { "CALDERVANE" };

    /** JUCE's parameter tree: one child of this type per parameter, naming it and holding its value. */
    inline const juce::Identifier parameter { "PARAM" };
    inline const juce::Identifier parameterID { "id" };
    inline const juce::Identifier parameterValue { "value" };

    /** The root's word properties and the child that embeds the word with its own properties. */
    inline const juce::Identifier sourcePath { "sourcePath" };
    inline const juce::Identifier wordStart { "wordStart" };
    inline const juce::Identifier sourceAudio { "SOURCE_AUDIO" };
    inline const juce::Identifier flac { "flac" };
    inline const juce::Identifier rate { "rate" };
    inline const juce::Identifier gain { "gain" };
    inline const juce::Identifier name { "name" };
}  // namespace SavedStateKeys
