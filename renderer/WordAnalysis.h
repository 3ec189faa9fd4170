#pragma once

#include "RiserSettings.h"

#include <vector>

/** One RMS value per hop of hop samples (the last hop may be short), smoothed over three hops.
    A hop below 1 counts as 1. */
std::vector<float> rmsEnvelope (const juce::AudioBuffer<float>& buffer, int hop);

/** Onsets on a 5 ms envelope, in the order of detection. */
std::vector<Onset> detectOnsets (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** The first sample in [start, end) whose magnitude reaches a threshold set from the span's
    peak and the quiet level before it (minPrev); start when there is none. */
int refineOnset (const juce::AudioBuffer<float>& buffer, int start, int end, float minPrev);

/** Length in samples from start to the end of the word: the next onset or the start of a
    quiet run, at least minLength (when the source is that long) and at most maxLength. */
int findWordLength (const juce::AudioBuffer<float>& source, double sampleRate, int start, int minLength, int maxLength);

/** Up to maxLength samples from start as a 2-channel word with short raised-cosine fades. */
juce::AudioBuffer<float> extractWord (const juce::AudioBuffer<float>& source, int start, int maxLength);

/** The peak magnitude of each of points buckets spread over the buffer, for drawing. */
std::vector<float> overview (const juce::AudioBuffer<float>& buffer, int points);
