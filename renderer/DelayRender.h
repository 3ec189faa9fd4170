#pragma once

#include "RiserSettings.h"

/** The DELAY mode's wet signal in reversed time: count repeats of the reversed word,
    stepSamples apart from stepSamples on, each filtered once more and quieter than the one
    before. Returns 2 channels of stepSamples x count + the word's length samples. */
juce::AudioBuffer<float> renderDelay (const juce::AudioBuffer<float>& reversedWord, double sampleRate, int stepSamples,
                                      const RiserSettings& settings);

/** renderDelay of a reversed word that is needed no more: its first two channels serve as the
    working copy that every pass filters in place, and hold the last repeat afterwards. */
juce::AudioBuffer<float> renderDelayInPlace (juce::AudioBuffer<float>& reversedWord, double sampleRate, int stepSamples,
                                             const RiserSettings& settings);
