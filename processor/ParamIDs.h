#pragma once

#include <juce_core/juce_core.h>

/** The identifiers of the 15 parameters, shared by the parameter layout and the editor's
    attachments; no identifier is spelled anywhere else. */
namespace ParamIDs
{
    inline const juce::String mode { "mode" };
    inline const juce::String count { "count" };
    inline const juce::String grid { "grid" };
    inline const juce::String dot { "dot" };
    inline const juce::String trip { "trip" };
    inline const juce::String character { "character" };
    inline const juce::String swell { "swell" };
    inline const juce::String tone { "tone" };
    inline const juce::String width { "width" };
    inline const juce::String drive { "drive" };
    inline const juce::String word { "word" };
    inline const juce::String level { "level" };
    inline const juce::String bpm { "bpm" };
    inline const juce::String sync { "sync" };
    inline const juce::String wordLen { "wordLen" };

    /** All 15, in the order of the parameter list. */
    inline const juce::StringArray all { mode,  count, grid, dot,   trip, character, swell,  tone,
                                         width, drive, word, level, bpm,  sync,      wordLen };
}  // namespace ParamIDs
