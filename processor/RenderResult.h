#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** The last render, as the editor draws it and the export writes it. */
struct RenderResult
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer;  // never written after it is stored here
    std::vector<float> overview;                       // 500 peaks
    juce::String description;
    int length = 0;        // samples of the riser
    int stepSamples = 1;   // one grid step, at least 1
    int buildSamples = 0;  // where the word's onset lands in the riser
    int renderGeneration = 0;

    // The word the riser was rendered from: an export after a new word arrived (and before the
    // next render) still names and writes this riser at its own rate.
    double sampleRate = 44100.0;
    juce::String sourceName;
};
