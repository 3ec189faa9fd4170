#pragma once

#include "StretchChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

class SharedPeak;

// The finishing steps as steps of a chain over stretches of a buffer (StretchChain.h). Each works in
// place on every channel whose pointer it is given and leaves the samples that the step over the
// whole buffer leaves. The pointers are taken on the calling thread: AudioBuffer::getWritePointer()
// writes the buffer's clear flag, and the steps run on several threads.

/** Below 0.01 in magnitude the tone step does nothing. */
bool toneRuns (float tone);

/** Below 0.005 the drive step does nothing. */
bool driveRuns (float drive);

/** PHONE's 320 Hz high-pass and 3200 Hz low-pass. */
ChainStep phoneBandStep (float* const* channels, int numChannels, double sampleRate);

/** PHONE's saturation, after its filters. */
ChainStep phoneSaturationStep (float* const* channels, int numChannels);

ChainStep tremoloStep (float* const* channels, int numChannels, int buildSamples, int periodSamples);

ChainStep pingPongStep (float* left, float* right, double sampleRate, int buildSamples, int stepSamples);

/** The high-pass and, where tone runs, the tone tilt after it, in one pass. */
ChainStep highPassAndToneStep (float* const* channels, int numChannels, double sampleRate, double frequency,
                               float tone);

/** The tone tilt alone; only where tone runs. */
ChainStep toneStep (float* const* channels, int numChannels, double sampleRate, float tone);

/** The drive's saturation, after its normalising gain where it has one. */
ChainStep driveStep (float* const* channels, int numChannels, std::optional<float> normalising, float drive);

ChainStep widthStep (float* left, float* right, float width);

/** The fades of a buffer of numSamples. */
ChainStep fadesStep (float* const* channels, int numChannels, int numSamples, int fadeInSamples, int fadeOutSamples);

/** Takes the magnitudes of every channel in. */
ChainStep peakStep (const juce::AudioBuffer<float>& buffer, SharedPeak& peak);

/** What the last steps of the riser do after the tone step. */
struct TailSettings
{
    bool drives;
    std::optional<float> normalising;  // the drive's gain to full scale, where it has one
    float drive, width;
    int fadeInSamples, fadeOutSamples;
};

/** Drive (where it runs), width, fades and sanitize, then the magnitudes taken in. */
ChainStep tailStep (juce::AudioBuffer<float>& buffer, const TailSettings& settings, SharedPeak& peak);

/** The chorus voices read up to 10.5 ms behind each sample of the channel as it was before the
    step, and stretches before it may have changed already: the neighbourhoods that each stretch
    reads beyond its own samples are kept when this is made, before any stretch runs. */
class ChorusStretches
{
public:
    ChorusStretches (const juce::AudioBuffer<float>& buffer, double sampleRate, int stretchSamples);

    /** The samples that a stretch reads beyond its own: the least stretch that a chain should use. */
    static int reachSamples (double sampleRate, int numSamples);

    ChainStep step (float* const* channels) const;

private:
    /** Where the neighbourhoods of a stretch's channel begin. */
    size_t offsetOf (int stretchIndex, int channel) const;

    double sampleRate;
    int numSamples, numChannels, stretchSamples, reachBehind, reachAhead;
    std::vector<float> neighbourhoods;  // per stretch and channel: reachBehind, then reachAhead samples
};
