#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Everything a riser render depends on besides the word itself. A default-made record holds
    the parameters' defaults. */
struct RiserSettings
{
    int mode = 0;               // 0 REVERB, 1 DELAY
    int count = 8;              // build-up length in grid steps (REVERB) or repeats (DELAY), 1 to 16
    int grid = 2;               // 0 to 3: 1/4, 1/8, 1/16, 1/32
    bool dotted = false;        // step x 1.5
    bool triplet = false;       // step x 2/3, ignored when dotted is set
    double bpm = 140.0;         // 20 to 999
    int character = 0;          // 0 to 4: CLASSIC, PHONE, CHORUS, TREMOLO, PING-PONG
    float swell = 0.5f;         // 0 to 1
    float tone = 0.0f;          // -1 to 1
    float width = 1.0f;         // 0 to 2
    float drive = 0.0f;         // 0 to 1
    bool includeWord = false;   // the forward word follows the riser
    float levelDb = -1.0f;      // -24 to 0, peak of the finished riser in dBFS
};

/** One detected onset of a word source, in samples from the start of the analysed buffer. */
struct Onset
{
    int position = 0;
};

/** Seconds of one grid step. A bpm below 20, or not a number, counts as 20. */
double stepSeconds (const RiserSettings& settings);

/** "1/4", "1/8", "1/16", "1/32"; "?" for any other value. */
const char* gridName (int grid);

/** "CLASSIC", "PHONE", "CHORUS", "TREMOLO", "PING-PONG"; "?" for any other value. */
const char* characterName (int character);

/** A copy with count, bpm and the continuous controls inside their ranges. A control that is
    not a number takes its default, a bpm that is not a number counts as 20 as in stepSeconds.
    mode, grid and character keep their values: every user gives other values a meaning. */
RiserSettings clampedSettings (const RiserSettings& settings);

/** Rates the renderer and the analysis work at: finite, positive and low enough that every
    length derived from them stays well inside 32-bit sample counts. */
bool isUsableSampleRate (double sampleRate);
