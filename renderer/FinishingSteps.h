#pragma once

#include "RiserSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The riser's finishing steps, each in place on the buffer it is given.

/** Band-limited and saturated like a telephone line: 320 Hz high-pass, 3200 Hz low-pass, tanh. */
void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate);

/** Two slowly modulated delay voices (5.5 to 10.5 ms) added to the dry signal. */
void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate);

/** A gain dip to 0.1 half-way between whole periods, with gain 1 at buildSamples (the word's
    onset) and every periodSamples before and after it. */
void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples);

/** The mono sum panned left and right on alternate grid steps counted back from buildSamples,
    with a 6 ms glide between sides. */
void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples);

/** A Butterworth-like (q 0.71) high-pass of every channel. */
void applyHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency);

/** Tilts the balance around 900 Hz: tone 1 lifts the highs by 1.75 and the lows by 0.25, -1
    the other way round; below 0.01 in magnitude nothing changes. */
void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone);

/** Peak to 0 dBFS, then tanh saturation of gain drive x 8 + 1; nothing below 0.005. */
void applyDrive (juce::AudioBuffer<float>& buffer, float drive);

/** Mid/side width: 0 mono, 1 unchanged, 2 twice the side signal. */
void applyWidth (juce::AudioBuffer<float>& buffer, float width);

/** Raised-cosine fades in and out, each at most half of the buffer long. */
void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples);

/** What the riser's finishing steps need besides the buffer. */
struct FinishingSettings
{
    double sampleRate;
    int character;     // a RiserCharacter; CLASSIC or any other value: no character step
    int buildSamples;  // the word's onset, where TREMOLO and PING-PONG count from
    int tremoloPeriodSamples;
    int stepSamples;  // PING-PONG's grid step
    double highPassHz;
    float tone, drive, width;
    int fadeInSamples, fadeOutSamples;
};

/** The character step, applyHighPass, applyTone, applyDrive, applyWidth, applyFades and then
    sanitize, in stretches that several threads work on at once, with the samples of the steps one
    after another. Returns the peak magnitude of the result. */
float applyFinishingSteps (juce::AudioBuffer<float>& buffer, const FinishingSettings& settings);
