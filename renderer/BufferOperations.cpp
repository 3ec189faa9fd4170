#include "BufferOperations.h"

#include "LoopPieces.h"

#include <algorithm>
#include <cmath>
#include <limits>

// These loops read the samples themselves: juce::AudioBuffer skips reverse() and getMagnitude()
// for a buffer flagged as clear, and its getMagnitude() does not see NaN. Loops that write take the
// channel pointers once on the calling thread: getWritePointer() writes that flag, and the pieces run
// on several threads.

int sanitizeSamples (float* samples, int numSamples)
{
    int replaced = 0;

    // Every sample is stored back, unchanged when finite, so the loop has no branch and vectorises.
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const bool finite = std::isfinite (x);
        samples[i] = finite ? x : 0.0f;
        replaced += finite ? 0 : 1;
    }

    return replaced;
}

int sanitize (juce::AudioBuffer<float>& buffer)
{
    std::atomic<int> replaced { 0 };
    auto* const* channels = buffer.getArrayOfWritePointers();

    forEachPiece (buffer.getNumSamples(), streamingPieceSamples,
                  [&] (int begin, int end)
                  {
                      int replacedHere = 0;

                      for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                          replacedHere += sanitizeSamples (channels[channel] + begin, end - begin);

                      replaced += replacedHere;
                  });

    return replaced;
}

float largestMagnitude (const float* samples, int numSamples, float peak)
{
    // Eight running maxima side by side, so the loop vectorises. A NaN loses every comparison and
    // every magnitude is at least +0, so the order in which they meet leaves the result unchanged.
    constexpr int lanes = 8;
    float lanePeaks[lanes];

    for (auto& lanePeak : lanePeaks)
        lanePeak = peak;

    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        for (int lane = 0; lane < lanes; ++lane)
        {
            const float magnitude = std::abs (samples[i + lane]);
            lanePeaks[lane] = lanePeaks[lane] < magnitude ? magnitude : lanePeaks[lane];
        }
    }

    for (; i < numSamples; ++i)
        lanePeaks[0] = std::max (lanePeaks[0], std::abs (samples[i]));

    for (auto lanePeak : lanePeaks)
        peak = std::max (peak, lanePeak);

    return peak;
}

void SharedPeak::measure (const juce::AudioBuffer<float>& buffer, int begin, int end)
{
    float peak = 0.0f;
    bool holdsNaN = false;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        peak = largestMagnitude (samples + begin, end - begin, peak);

        for (int i = begin; i < end; ++i)
            holdsNaN = holdsNaN || std::isnan (samples[i]);
    }

    // Maxima taken in any order give the same result: no NaN reaches the comparison.
    auto seen = largest.load();

    while (seen < peak && ! largest.compare_exchange_weak (seen, peak))
    {
    }

    if (holdsNaN)
        sawNaN = true;
}

float SharedPeak::get() const
{
    return sawNaN ? std::numeric_limits<float>::quiet_NaN() : largest.load();
}

float peakMagnitude (const juce::AudioBuffer<float>& buffer)
{
    SharedPeak peak;
    forEachPiece (buffer.getNumSamples(), streamingPieceSamples,
                  [&] (int begin, int end) { peak.measure (buffer, begin, end); });
    return peak.get();
}

std::optional<float> normalisingGain (float peak, float db)
{
    if (! std::isfinite (peak) || peak < 1.0e-6f)
        return std::nullopt;

    return dbToGain (db) / peak;
}

void scalePeakToDb (juce::AudioBuffer<float>& buffer, float peak, float db)
{
    const auto gain = normalisingGain (peak, db);

    if (! gain)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();

    forEachPiece (buffer.getNumSamples(), streamingPieceSamples,
                  [&] (int begin, int end)
                  {
                      for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                          juce::FloatVectorOperations::multiply (channels[channel] + begin, *gain, end - begin);
                  });
}

void normaliseToDb (juce::AudioBuffer<float>& buffer, float db)
{
    scalePeakToDb (buffer, peakMagnitude (buffer), db);
}

void reverseChannels (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();

    // Pieces of the first half, each sample swapped with its mirror, as std::reverse does.
    forEachPiece (numSamples / 2, streamingPieceSamples,
                  [&] (int begin, int end)
                  {
                      for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                      {
                          auto* samples = channels[channel];
                          std::swap_ranges (samples + begin, samples + end,
                                            std::reverse_iterator<float*> (samples + numSamples - begin));
                      }
                  });
}

float dbToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}
