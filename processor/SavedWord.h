#pragma once

#include <juce_core/juce_core.h>

/** One word as a saved state holds it: the embedded stream with its properties, and the root
    properties that name its file and its start. */
struct SavedWord
{
    juce::MemoryBlock flac;  // empty: the state embeds no word
    double rate = 0.0;
    float gain = 1.0f;
    juce::String name;
    juce::var sourcePath;  // void: no "sourcePath"
    juce::var wordStart;   // void: no "wordStart"
};
