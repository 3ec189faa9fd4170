#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Sets every infinite or NaN sample to 0 and returns how many there were. */
int sanitize (juce::AudioBuffer<float>& buffer);

/** Scales the buffer so that its peak lands at db dBFS; a silent (peak below 1e-6) or
    non-finite buffer is left alone. */
void normaliseToDb (juce::AudioBuffer<float>& buffer, float db);

/** Reverses the order of the samples of every channel in place. */
void reverseChannels (juce::AudioBuffer<float>& buffer);

/** 10^(db / 20) in float. Not juce::Decibels::decibelsToGain, which has a floor at -100 dB. */
float dbToGain (float db);

/** The largest of peak and the magnitudes of numSamples samples; NaN samples are passed over. */
float largestMagnitude (const float* samples, int numSamples, float peak);

/** The largest magnitude over all channels; NaN or infinity when the buffer holds one. */
float peakMagnitude (const juce::AudioBuffer<float>& buffer);
