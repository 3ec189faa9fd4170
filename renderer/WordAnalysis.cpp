#include "WordAnalysis.h"

#include "BufferOperations.h"
#include "FinishingSteps.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Short enough to place an onset within a few milliseconds, long enough for a steady RMS.
    constexpr double hopSeconds = 0.005;

    // An onset's first sample reaches this many times the quiet before it, yet need not reach
    // more than half of the span's peak and always reaches a tenth of it: the quiet level alone
    // would miss the attack after a loud bed or take the noise before a faint one.
    constexpr float onsetSampleOverQuiet = 3.0f;
    constexpr float onsetSampleMostOfPeak = 0.5f;
    constexpr float onsetSampleLeastOfPeak = 0.1f;

    // The fewest hops that have a before and an after to compare.
    constexpr int minOnsetHops = 4;
    // A source below this envelope peak is silence: there is no word in it to find.
    constexpr float silentPeak = 1.0e-4f;
    // An onset is louder than -45 dBFS and than this share of the source's peak, so that breaths
    // and room noise between words are not taken for words.
    constexpr float onsetFloorDb = -45.0f;
    constexpr float onsetFloorOfPeak = 0.05f;
    // The quiet before a hop is the lowest of this many hops (100 ms), its level the mean of the
    // last few (30 ms): an onset rises well above both.
    constexpr int quietLookbackHops = 20;
    constexpr int meanLookbackHops = 6;
    constexpr float onsetOverQuiet = 3.0f;
    // Keeps an envelope of zeros before a hop from making every tiny rise an onset.
    constexpr float onsetOverQuietMargin = 1.0e-6f;
    // Onsets at least 80 ms apart, so that the ripples of one attack count once.
    constexpr int minHopsBetweenOnsets = 15;
    constexpr int noOnsetYet = -1000000;

    // A word ends where the next one starts: a jump of 2.5 times from a hop below 30 % of the
    // loudest so far to one above 20 % of it.
    constexpr float nextWordJump = 2.5f;
    constexpr float nextWordQuietBefore = 0.3f;
    constexpr float nextWordLoudEnough = 0.2f;
    // Or where it falls quiet: this many hops in a row below 6 % of the loudest so far, the word
    // then ending where the run began.
    constexpr float quietOfLoudest = 0.06f;
    constexpr int quietHopsToEnd = 5;

    // The longest fades of an extracted word, in samples: 3 ms and 12 ms at 44.1 kHz, short
    // enough to keep the attack, long enough against clicks.
    constexpr int wordFadeInSamples = 132;
    constexpr int wordFadeOutSamples = 530;

    int analysisHop (double sampleRate)
    {
        return std::max (1, (int) (sampleRate * hopSeconds));
    }
}  // namespace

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

    const float threshold = std::max (std::min (minPrev * onsetSampleOverQuiet, peak * onsetSampleMostOfPeak),
                                      peak * onsetSampleLeastOfPeak);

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

    if (n < minOnsetHops)
        return {};

    float peak = 0.0f;

    for (auto value : e)
        peak = std::max (peak, value);

    if (peak < silentPeak)
        return {};

    const float floor = std::max (dbToGain (onsetFloorDb), onsetFloorOfPeak * peak);
    const int numSamples = buffer.getNumSamples();

    std::vector<Onset> onsets;
    int lastOnsetHop = noOnsetYet;

    for (int i = 1; i < n; ++i)
    {
        float minPrev = e[(size_t) i - 1];

        for (int k = std::max (0, i - quietLookbackHops); k < i; ++k)
            minPrev = std::min (minPrev, e[(size_t) k]);

        const int meanStart = std::max (0, i - meanLookbackHops);
        float sum = 0.0f;

        for (int k = meanStart; k < i; ++k)
            sum += e[(size_t) k];

        const float meanPrev = sum / (float) std::max (1, i - meanStart);
        const float here = e[(size_t) i];

        const bool isOnset = here >= floor && here >= e[(size_t) i - 1]
                             && here >= minPrev * onsetOverQuiet + onsetOverQuietMargin && here >= meanPrev + meanPrev
                             && i - lastOnsetHop > minHopsBetweenOnsets;

        if (! isOnset)
            continue;

        int rise = i;

        while (rise > 0 && e[(size_t) rise - 1] < e[(size_t) rise] && e[(size_t) rise - 1] > minPrev)
            --rise;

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

    if (length <= 0 || length <= minLength || ! isUsableSampleRate (sampleRate))
        return std::max (1, length);

    const int numChannels = source.getNumChannels();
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

            if (here > before * nextWordJump && before < runningMax * nextWordQuietBefore
                && here > runningMax * nextWordLoudEnough)
                return pos;
        }

        runningMax = std::max (runningMax, here);

        if (pos > minLength && here < runningMax * quietOfLoudest)
        {
            if (++quiet == quietHopsToEnd)
                return std::max (minLength, pos - (quietHopsToEnd - 1) * hop);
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

    for (int channel = 0; channel < 2; ++channel)
        word.copyFrom (channel, 0, source.getReadPointer (std::min (channel, numChannels - 1)) + start, n);

    // The same raised-cosine fades as the riser's ends, never overlapping since n / 8 + n / 4 < n.
    applyFades (word, std::min (n / 8, wordFadeInSamples), std::min (n / 4, wordFadeOutSamples));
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
