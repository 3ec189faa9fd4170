#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

/** Sets every infinite or NaN sample to 0 and returns how many there were. */
int sanitize (juce::AudioBuffer<float>& buffer);

/** Scales the buffer so that its peak lands at db dBFS; a silent (peak below 1e-6) or
    non-finite buffer is left alone. */
void normaliseToDb (juce::AudioBuffer<float>& buffer, float db);

/** normaliseToDb for a buffer whose peak magnitude (as peakMagnitude gives it) is already known. */
void scalePeakToDb (juce::AudioBuffer<float>& buffer, float peak, float db);

/** The gain with which normaliseToDb brings this peak magnitude to db dBFS; none for a peak that
    it leaves alone (below 1e-6 or not finite). */
std::optional<float> normalisingGain (float peak, float db);

/** Reverses the order of the samples of every channel in place. */
void reverseChannels (juce::AudioBuffer<float>& buffer);

/** 10^(db / 20) in float. Not juce::Decibels::decibelsToGain, which has a floor at -100 dB. */
float dbToGain (float db);

/** The largest of peak and the magnitudes of numSamples samples; NaN samples are passed over. */
float largestMagnitude (const float* samples, int numSamples, float peak);

/** The largest magnitude over all channels; NaN or infinity when the buffer holds one. */
float peakMagnitude (const juce::AudioBuffer<float>& buffer);

/** Sets the infinite and NaN samples among numSamples to 0 and returns how many there were. */
int sanitizeSamples (float* samples, int numSamples);

/** The peak magnitude of pieces of a buffer measured on several threads at once. */
class SharedPeak
{
public:
    /** Takes in the samples [begin, end) of every channel. */
    void measure (const juce::AudioBuffer<float>& buffer, int begin, int end);

    /** The largest magnitude taken in, NaN when a NaN was among them. */
    float get() const;

private:
    std::atomic<float> largest { 0.0f };
    std::atomic<bool> sawNaN { false };
};
