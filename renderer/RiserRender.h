#pragma once

#include "RiserSettings.h"

/** The riser for a word at sampleRate: a reverb swell (mode 0) or a run of repeats (mode 1)
    that climbs into the word's onset at sample stepSamples x count, finished and brought to
    settings.levelDb. With includeWord the forward word follows from the onset on. Returns 2
    channels; none at all (0 samples) for an empty or mono word or an unusable rate. */
juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word, double sampleRate,
                                      const RiserSettings& settings);

/** One grid step in samples at sampleRate, as the render and the processor's grid use it. */
int riserStepSamples (const RiserSettings& settings, double sampleRate);
