#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The codes of the choice settings. They stay plain ints, as the parameters and saved states
    hold them; a value outside these still renders (see clampedSettings). */
namespace RiserMode
{
    enum : int
    {
        reverb = 0,
        delay = 1
    };

    constexpr int numChoices = 2;
}  // namespace RiserMode

namespace RiserGrid
{
    enum : int
    {
        quarter = 0,
        eighth = 1,
        sixteenth = 2,
        thirtySecond = 3
    };

    constexpr int numChoices = 4;
}  // namespace RiserGrid

namespace RiserCharacter
{
    enum : int
    {
        classic = 0,
        phone = 1,
        chorus = 2,
        tremolo = 3,
        pingPong = 4
    };

    constexpr int numChoices = 5;
}  // namespace RiserCharacter

/** Everything a riser render depends on besides the word itself. A default-made record holds
    the parameters' defaults. */
struct RiserSettings
{
    int mode = RiserMode::reverb;
    int count = 8;  // build-up length in grid steps (REVERB) or repeats (DELAY), 1 to 16
    int grid = RiserGrid::sixteenth;
    bool dotted = false;   // step x 1.5
    bool triplet = false;  // step x 2/3, ignored when dotted is set
    double bpm = 140.0;    // 20 to 999
    int character = RiserCharacter::classic;
    float swell = 0.5f;        // 0 to 1
    float tone = 0.0f;         // -1 to 1
    float width = 1.0f;        // 0 to 2
    float drive = 0.0f;        // 0 to 1
    bool includeWord = false;  // the forward word follows the riser
    float levelDb = -1.0f;     // -24 to 0, peak of the finished riser in dBFS
};

/** One detected onset of a word source, in samples from the start of the analysed buffer. */
struct Onset
{
    int position = 0;
};

/** Seconds of one grid step. A bpm below 20, or not a number, counts as 20. */
double stepSeconds (const RiserSettings& settings);

/** The names of the codes, as the parameters' choices and the render's description show them.
    "REVERB", "DELAY"; "?" for any other value. */
const char* modeName (int mode);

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
