/*
 * Finds where words start and end in a recording, cuts them out and reduces audio to peaks for
 * drawing. Onset detection and the word length search both read the same smoothed RMS envelope
 * with hops of 5 ms; detection then goes back to the samples to place each onset more finely than
 * a hop. The functions share no state, and those that take a start position clamp it themselves.
 */
#include "WordAnalysis.h"

#include "BufferOperations.h"
#include "FinishingSteps.h"

#include <algorithm>
#include <cmath>

namespace
{
    int analysisHop (double sampleRate)
    {
        // Truncated: 44100 Hz gives 220 samples. Rates below 200 Hz would give 0, hence the
        // minimum of 1.
        return std::max (1, (int) (sampleRate * 0.005));
    }
}

std::vector<float> rmsEnvelope (const juce::AudioBuffer<float>& buffer, int hop)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return {};

    hop = std::max (1, hop);
    // Rounds up so that a partial hop at the end counts: 1000 samples in hops of 220 make 4 whole
    // hops and a short one, 5 in all.
    const int numHops = numSamples / hop + (numSamples % hop != 0 ? 1 : 0);
    std::vector<float> raw ((size_t) numHops);

    // Whole hops in groups: each hop keeps its own sum, taken over its samples in order (channel
    // after channel), but the sums of a group advance side by side, so their additions overlap
    // instead of waiting on one another. The squares of a group are formed first, in one pass
    // along the channel, and the sums then read them from the cache.
    constexpr int hopsAtOnce = 8;
    // Only groups of eight whole hops count, so 1000 samples with a hop of 220 make none and the
    // loop further down does all the work. The scratch vector is then left empty, which keeps a
    // huge hop from allocating more than the buffer's own length.
    const int numGroups = numSamples / hop / hopsAtOnce;
    std::vector<double> squares (numGroups > 0 ? (size_t) hopsAtOnce * (size_t) hop : 0);

    for (int group = 0; group < numGroups; ++group)
    {
        const int first = group * hopsAtOnce;
        double sums[hopsAtOnce] = {};

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel) + (size_t) first * (size_t) hop;

            for (size_t j = 0; j < squares.size(); ++j)
            {
                const double x = samples[j];
                squares[j] = x * x;
            }

            for (int i = 0; i < hop; ++i)
                for (int g = 0; g < hopsAtOnce; ++g)
                    sums[g] += squares[(size_t) g * (size_t) hop + (size_t) i];
        }

        // Dividing by hop times channels gives one RMS over all channels together, not a sum of
        // separate ones.
        for (int g = 0; g < hopsAtOnce; ++g)
            raw[(size_t) (first + g)] = (float) std::sqrt (sums[g] / ((double) hop * (double) numChannels));
    }

    // Takes the whole hops left over from the groups and the short last one. That one is divided
    // by its own length, so it does not read quieter for being short: with 1000 samples and a hop
    // of 220, hop 4 covers the 120 samples from 880 on.
    for (int k = numGroups * hopsAtOnce; k < numHops; ++k)
    {
        const int begin = k * hop;
        const int end = begin + std::min (hop, numSamples - begin);
        double sum = 0.0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = begin; i < end; ++i)
            {
                const double x = samples[i];
                sum += x * x;
            }
        }

        raw[(size_t) k] = (float) std::sqrt (sum / ((double) (end - begin) * (double) numChannels));
    }

    // A separate vector, so that each value is smoothed from raw neighbours and not from smoothed
    // ones. At the ends the hop stands in for its missing neighbour, which keeps the weights
    // adding up to 1: raw 0, 0, 1 becomes 0, 0.25, 0.75.
    std::vector<float> envelope ((size_t) numHops);

    for (int k = 0; k < numHops; ++k)
    {
        const float here = raw[(size_t) k];
        const float prev = k > 0 ? raw[(size_t) k - 1] : here;
        const float next = k + 1 < numHops ? raw[(size_t) k + 1] : here;
        envelope[(size_t) k] = (here * 0.5f + prev * 0.25f) + next * 0.25f;
    }

    return envelope;
}

int refineOnset (const juce::AudioBuffer<float>& buffer, int start, int end, float minPrev)
{
    start = std::max (0, start);
    end = std::min (end, buffer.getNumSamples());

    if (start >= end || buffer.getNumChannels() <= 0)
        return start;

    const int numChannels = buffer.getNumChannels();
    const auto* const* channels = buffer.getArrayOfReadPointers();
    float peak = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
        peak = largestMagnitude (channels[channel] + start, end - start, peak);

    if (peak <= 0.0f)
        return start;

    // Three times the quiet level, held between a tenth and a half of the span's peak. With a peak
    // of 0.8, a minPrev of 0.05 gives 0.15, while a minPrev of 0 gives 0.08.
    const float threshold = std::max (std::min (minPrev * 3.0f, peak * 0.5f), peak * 0.1f);

    // Samples outside, channels inside: the earliest crossing in any channel wins.
    for (int i = start; i < end; ++i)
        for (int channel = 0; channel < numChannels; ++channel)
            if (std::abs (channels[channel][i]) >= threshold)
                return i;

    return start;
}

std::vector<Onset> detectOnsets (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (! isUsableSampleRate (sampleRate))
        return {};

    const int hop = analysisHop (sampleRate);
    const auto e = rmsEnvelope (buffer, hop);
    const int n = (int) e.size();

    if (n < 4)
        return {};

    float peak = 0.0f;

    for (auto value : e)
        peak = std::max (peak, value);

    if (peak < 1.0e-4f)
        return {};

    // The fixed part is about 0.0056, or -45 dB. It takes over from 5 % of the peak when the peak
    // is below about 0.11.
    const float floor = std::max (std::pow (10.0f, -2.25f), 0.05f * peak);
    const int numSamples = buffer.getNumSamples();

    std::vector<Onset> onsets;
    // Far enough back that the first onset passes the spacing test, yet small enough that the
    // subtraction cannot overflow.
    int lastOnsetHop = -1000000;

    for (int i = 1; i < n; ++i)
    {
        float minPrev = e[(size_t) i - 1];

        // The quietest of up to 20 hops before this one, about 100 ms.
        for (int k = std::max (0, i - 20); k < i; ++k)
            minPrev = std::min (minPrev, e[(size_t) k]);

        const int meanStart = std::max (0, i - 6);
        float sum = 0.0f;

        for (int k = meanStart; k < i; ++k)
            sum += e[(size_t) k];

        const float meanPrev = sum / (float) std::max (1, i - meanStart);
        const float here = e[(size_t) i];

        // A hop must be loud enough, not falling, three times the recent minimum, twice the mean
        // of up to six hops before it, and at least 16 hops after the last onset. With 0.01 in the
        // hops before and a peak of 0.5, a hop of 0.04 passes: the limits are 0.025, about 0.03
        // and 0.02.
        const bool isOnset = here >= floor
                          && here >= e[(size_t) i - 1]
                          && here >= minPrev * 3.0f + 1.0e-6f
                          && here >= meanPrev + meanPrev
                          && i - lastOnsetHop > 15;

        if (! isOnset)
            continue;

        int rise = i;

        // Walks back down the slope to its foot, so the sample search starts where the rise does.
        // For 0.01, 0.01, 0.02, 0.05 with the onset found at hop 3, it stops at hop 2, because hop
        // 1 is already at minPrev.
        while (rise > 0 && e[(size_t) rise - 1] < e[(size_t) rise] && e[(size_t) rise - 1] > minPrev)
            --rise;

        // The span takes in the hop after i as well, since smoothing lets that hop's energy lift
        // the value at i.
        const auto spanEnd = (int) std::min ((juce::int64) hop * (i + 2), (juce::int64) numSamples);
        onsets.push_back ({ refineOnset (buffer, hop * rise, spanEnd, minPrev) });
        lastOnsetHop = i;
    }

    return onsets;
}

int findWordLength (const juce::AudioBuffer<float>& source, double sampleRate, int start, int minLength, int maxLength)
{
    const int numSamples = source.getNumSamples();
    start = juce::jlimit (0, std::max (0, numSamples - 1), start);
    const int length = std::min (numSamples - start, maxLength);

    // Nothing to search when the minimum already uses up the available length. The result is at
    // least 1, even for an empty source.
    if (length <= 0 || length <= minLength || ! isUsableSampleRate (sampleRate))
        return std::max (1, length);

    const int numChannels = source.getNumChannels();
    // A copy from start on makes hop 0 begin at the word and keeps earlier audio out of the
    // smoothing.
    juce::AudioBuffer<float> window (numChannels, length);

    // Through the read pointers: copyFrom (buffer) copies nothing from a buffer flagged as cleared.
    for (int channel = 0; channel < numChannels; ++channel)
        window.copyFrom (channel, 0, source.getReadPointer (channel) + start, length);

    const int hop = analysisHop (sampleRate);
    const auto e = rmsEnvelope (window, hop);

    float runningMax = 0.0f;
    int quiet = 0;

    for (int j = 0; j < (int) e.size(); ++j)
    {
        const int pos = hop * j;
        const float here = e[(size_t) j];

        if (pos > minLength && j >= 1)
        {
            const float before = e[(size_t) j - 1];

            // A new onset: a jump of more than 2.5 times out of a dip. With a running maximum of
            // 0.5, going from 0.04 to 0.12 ends the word here. The maximum is updated afterwards,
            // so this hop is measured against earlier ones only.
            if (here > before * 2.5f && before < runningMax * 0.3f && here > runningMax * 0.2f)
                return pos;
        }

        runningMax = std::max (runningMax, here);

        // Strictly below, so a window of pure silence never counts as quiet and keeps its full
        // length.
        if (pos > minLength && here < runningMax * 0.06f)
        {
            // Five quiet hops in a row end the word where the run began, four hops back. Quiet
            // hops 50 to 54 of 220 samples give 11000.
            if (++quiet == 5)
                return std::max (minLength, pos - 4 * hop);
        }
        else
        {
            quiet = 0;
        }
    }

    return length;
}

juce::AudioBuffer<float> extractWord (const juce::AudioBuffer<float>& source, int start, int maxLength)
{
    const int numSamples = source.getNumSamples();
    const int numChannels = source.getNumChannels();
    start = juce::jlimit (0, std::max (0, numSamples), start);
    const int n = std::min (numSamples - start, maxLength);

    if (n <= 0 || numChannels <= 0)
        return juce::AudioBuffer<float> (2, 0);

    juce::AudioBuffer<float> word (2, n);

    // A mono source fills both channels; channels beyond the second are ignored.
    for (int channel = 0; channel < 2; ++channel)
        word.copyFrom (channel, 0, source.getReadPointer (std::min (channel, numChannels - 1)) + start, n);

    // The same raised-cosine fades as the riser's ends, never overlapping since n / 8 + n / 4 < n.
    applyFades (word, std::min (n / 8, 132), std::min (n / 4, 530));
    return word;
}

std::vector<float> overview (const juce::AudioBuffer<float>& buffer, int points)
{
    const int length = buffer.getNumSamples();

    if (length <= 0 || points <= 0)
        return {};

    std::vector<float> peaks ((size_t) points, 0.0f);

    for (int k = 0; k < points; ++k)
    {
        // Multiplied in 64 bits, since k times length can exceed an int. Ten samples in 4 buckets
        // split at 0, 2, 5 and 7. With more points than samples each bucket still holds one
        // sample, and neighbours repeat it.
        const auto a = (int) ((juce::int64) k * length / points);
        const auto b = std::min (std::max (a + 1, (int) ((juce::int64) (k + 1) * length / points)), length);
        float peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = largestMagnitude (buffer.getReadPointer (channel) + a, b - a, peak);

        peaks[(size_t) k] = peak;
    }

    return peaks;
}
