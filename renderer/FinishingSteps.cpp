#include "FinishingSteps.h"

#include "BufferOperations.h"
#include "Filters.h"
#include "LoopPieces.h"

#include <cmath>

// Steps without state between samples run in pieces on the render threads. A recursive filter runs
// each channel from start to end on one thread; different channels run on different threads.
// Pointers to the channels are taken on the calling thread: AudioBuffer::getWritePointer() writes
// the buffer's clear flag.

namespace
{
    constexpr float floatPi = 3.1415927f;
    constexpr float floatTwoPi = 6.2831855f;

    /** One filter after another, sample by sample. */
    template <typename First, typename Second>
    struct Chained
    {
        First first;
        Second second;

        float process (float x)
        {
            return second.process (first.process (x));
        }
    };

    struct ToneTilt
    {
        OnePole lowPass;
        float up, down;

        float process (float x)
        {
            const float lp = lowPass.process (x);
            return (x - lp) * up + lp * down;
        }
    };

    /** Nothing below 0.01 in magnitude. */
    bool toneRuns (float tone)
    {
        return std::abs (tone) >= 0.01f;
    }

    ToneTilt makeToneTilt (double sampleRate, float tone)
    {
        const float h = tone * 0.75f;
        ToneTilt tilt { {}, h + 1.0f, 1.0f - h };
        tilt.lowPass.setup (sampleRate, 900.0f);
        return tilt;
    }

    Biquad makeHighPass (double sampleRate, double frequency)
    {
        Biquad highPass;
        highPass.setup (sampleRate, frequency, 0.71, true);
        return highPass;
    }

    // Runs every channel, from a cleared state, through filter.process(). Channels go in pairs
    // through one loop: the two recursions are independent, so their latencies overlap, and a pair
    // on one thread is as quick as the two channels on two. Further pairs run on other threads.
    template <typename Filter>
    void filterEveryChannel (juce::AudioBuffer<float>& buffer, const Filter& filter)
    {
        const int numChannels = buffer.getNumChannels();
        const int numSamples = buffer.getNumSamples();
        auto* const* channels = buffer.getArrayOfWritePointers();

        forEachTask ((numChannels + 1) / 2,
                     [&] (int task)
                     {
                         const int channel = task * 2;
                         auto* first = channels[channel];
                         auto firstFilter = filter;

                         if (channel + 1 == numChannels)
                         {
                             for (int i = 0; i < numSamples; ++i)
                                 first[i] = firstFilter.process (first[i]);

                             return;
                         }

                         auto* second = channels[channel + 1];
                         auto secondFilter = filter;

                         for (int i = 0; i < numSamples; ++i)
                         {
                             first[i] = firstFilter.process (first[i]);
                             second[i] = secondFilter.process (second[i]);
                         }
                     });
    }

    /** Calls step (channels, begin, end) for pieces of the buffer on the render threads. */
    template <typename Step>
    void forEachPieceOf (juce::AudioBuffer<float>& buffer, int minPieceSamples, Step&& step)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        forEachPiece (buffer.getNumSamples(), minPieceSamples,
                      [&] (int begin, int end) { step (channels, begin, end); });
    }

    void saturate (float* samples, int begin, int end, float inputGain, float outputGain)
    {
        for (int i = begin; i < end; ++i)
            samples[i] = std::tanh (samples[i] * inputGain) * outputGain;
    }

    /** The drive's saturation of samples [begin, end), after its normalising gain where it has one. */
    void drive (float* samples, int begin, int end, std::optional<float> normalising, float g)
    {
        if (normalising)
        {
            const float gain = *normalising;

            for (int i = begin; i < end; ++i)
                samples[i] = std::tanh (g * (samples[i] * gain));
        }
        else
        {
            for (int i = begin; i < end; ++i)
                samples[i] = std::tanh (g * samples[i]);
        }
    }

    float driveGain (float amount)
    {
        return amount * 8.0f + 1.0f;
    }

    /** Nothing below 0.005. */
    bool driveRuns (float amount)
    {
        return amount >= 0.005f;
    }

    void widen (float* left, float* right, int begin, int end, float width)
    {
        for (int i = begin; i < end; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = ((left[i] - right[i]) * 0.5f) * width;
            left[i] = side + mid;
            right[i] = mid - side;
        }
    }

    float raisedCosine (int i, int fadeLength)
    {
        return 0.5f - std::cos (((float) i * floatPi) / (float) fadeLength) * 0.5f;
    }

    /** The fades' gains on the samples [begin, end) of a buffer of length samples. */
    struct Fades
    {
        int length, fadeIn, fadeOut;

        Fades (int numSamples, int fadeInSamples, int fadeOutSamples)
            : length (numSamples),
              fadeIn (std::min (fadeInSamples, numSamples / 2)),
              fadeOut (std::min (fadeOutSamples, numSamples / 2))
        {
        }

        void apply (float* const* channels, int numChannels, int begin, int end) const
        {
            for (int i = begin; i < std::min (end, fadeIn); ++i)
            {
                const float gain = raisedCosine (i, fadeIn);

                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel][i] *= gain;
            }

            for (int index = std::max (begin, length - fadeOut); index < end; ++index)
            {
                const float gain = raisedCosine (length - 1 - index, fadeOut);

                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel][index] *= gain;
            }
        }
    };

    /** The two voices of one channel of the chorus over the samples [begin, end), read from dry. */
    struct ChorusVoices
    {
        float base, depth, sr;
        float angularRates[2];
        float voicePhases[2];   // voice k starts k x 2.1 radians on

        ChorusVoices (double sampleRate)
            : base ((float) (sampleRate * 0.008)),
              depth ((float) (sampleRate * 0.0025)),
              sr ((float) sampleRate),
              angularRates { 0.9f * floatTwoPi, 1.3f * floatTwoPi },
              voicePhases { 0.0f, 2.1f }
        {
        }

        void apply (const float* dry, float* samples, int n, float phase, int begin, int end) const
        {
            // The read positions of a block of samples are taken first: the sines' arguments in a loop
            // that vectorises, then the sine calls, then the interpolation, which calls nothing.
            constexpr int blockSamples = 64;
            float readPositions[2][blockSamples];

            for (int start = begin; start < end; start += blockSamples)
            {
                const int count = std::min (blockSamples, end - start);

                for (int k = 0; k < 2; ++k)
                {
                    auto* positions = readPositions[k];

                    for (int s = 0; s < count; ++s)
                        positions[s] = ((angularRates[k] * (float) (start + s)) / sr + phase) + voicePhases[k];

                    for (int s = 0; s < count; ++s)
                        positions[s] = (float) (start + s) - (std::sin (positions[s]) * depth + base);
                }

                for (int s = 0; s < count; ++s)
                {
                    const int j = start + s;
                    float sum = 0.0f;

                    for (int k = 0; k < 2; ++k)
                    {
                        const float r = readPositions[k][s];

                        if (r < 0.0f)
                            continue;

                        const int i0 = (int) r;
                        const float x0 = dry[i0];
                        const float x1 = i0 + 1 < n ? dry[i0 + 1] : x0;
                        sum = sum + ((r - (float) i0) * (x1 - x0) + x0);
                    }

                    samples[j] = dry[j] * 0.6f + sum * 0.5f;
                }
            }
        }
    };
}

void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    Chained<Biquad, Biquad> band;
    band.first.setup (sampleRate, 320.0, 0.8, true);
    band.second.setup (sampleRate, 3200.0, 1.1, false);
    filterEveryChannel (buffer, band);

    // The saturation runs as a pass of its own, so the filter states are not spilled around every
    // tanh call, and in pieces on the render threads.
    forEachPieceOf (buffer, mathsPieceSamples,
                    [&] (float* const* channels, int begin, int end)
                    {
                        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                            saturate (channels[channel], begin, end, 3.2f, 0.8f);
                    });
}

void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const ChorusVoices voices (sampleRate);
    const int n = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    // Not cleared: the copies in pieces below touch its memory first, on several threads at once.
    juce::HeapBlock<float> dry ((size_t) n);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = channels[channel];
        const float phase = channel == 0 ? 0.0f : 1.5707964f;

        forEachPiece (n, streamingPieceSamples,
                      [&] (int begin, int end) { std::copy (samples + begin, samples + end, dry + begin); });
        forEachPiece (n, mathsPieceSamples,
                      [&] (int begin, int end) { voices.apply (dry, samples, n, phase, begin, end); });
    }
}

void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples)
{
    const auto period = (float) std::max (1, periodSamples);

    forEachPieceOf (buffer, mathsPieceSamples,
                    [&] (float* const* channels, int begin, int end)
                    {
                        // The gains of a block of samples first, then every channel scaled by them.
                        constexpr int blockSamples = 256;
                        float gains[blockSamples];

                        for (int start = begin; start < end; start += blockSamples)
                        {
                            const int count = std::min (blockSamples, end - start);

                            for (int s = 0; s < count; ++s)
                            {
                                const float phase = ((float) (buildSamples - (start + s)) / period) * floatTwoPi;
                                gains[s] = 1.0f - (1.0f - std::cos (phase)) * 0.45f;
                            }

                            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                            {
                                auto* samples = channels[channel] + start;

                                for (int s = 0; s < count; ++s)
                                    samples[s] *= gains[s];
                            }
                        }
                    });
}

void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples)
{
    if (buffer.getNumChannels() < 2)
        return;

    const float c = std::exp (-1.0f / (float) (sampleRate * 0.006));
    const auto step = (float) std::max (1, stepSamples);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    float s = 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto k = (int) std::floor ((float) (buildSamples - i) / step);
        const float target = (k % 2 != 0) ? -1.0f : 1.0f;
        s = (s - target) * c + target;

        const float m = (left[i] + right[i]) * 0.5f;
        left[i] = (s * 0.38f + 0.62f) * m;
        right[i] = (0.62f - s * 0.38f) * m;
    }
}

void applyHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency)
{
    filterEveryChannel (buffer, makeHighPass (sampleRate, frequency));
}

void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone)
{
    if (toneRuns (tone))
        filterEveryChannel (buffer, makeToneTilt (sampleRate, tone));
}

void applyHighPassAndTone (juce::AudioBuffer<float>& buffer, double sampleRate, double frequency, float tone)
{
    if (toneRuns (tone))
        filterEveryChannel (buffer, Chained<Biquad, ToneTilt> { makeHighPass (sampleRate, frequency),
                                                                makeToneTilt (sampleRate, tone) });
    else
        applyHighPass (buffer, sampleRate, frequency);
}

void applyDrive (juce::AudioBuffer<float>& buffer, float amount)
{
    if (! driveRuns (amount))
        return;

    // The peak to 0 dBFS first, as normaliseToDb (buffer, 0) would bring it.
    const auto normalising = normalisingGain (peakMagnitude (buffer), 0.0f);
    const float g = driveGain (amount);

    forEachPieceOf (buffer, mathsPieceSamples,
                    [&] (float* const* channels, int begin, int end)
                    {
                        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                            drive (channels[channel], begin, end, normalising, g);
                    });
}

void applyWidth (juce::AudioBuffer<float>& buffer, float width)
{
    if (buffer.getNumChannels() < 2)
        return;

    forEachPieceOf (buffer, streamingPieceSamples,
                    [&] (float* const* channels, int begin, int end)
                    { widen (channels[0], channels[1], begin, end, width); });
}

void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples)
{
    const Fades fades (buffer.getNumSamples(), fadeInSamples, fadeOutSamples);
    fades.apply (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
}

float applyDriveWidthFadesAndSanitize (juce::AudioBuffer<float>& buffer, float amount, float width,
                                       int fadeInSamples, int fadeOutSamples)
{
    const bool drives = driveRuns (amount);
    const auto normalising = drives ? normalisingGain (peakMagnitude (buffer), 0.0f) : std::nullopt;
    const float g = driveGain (amount);
    const Fades fades (buffer.getNumSamples(), fadeInSamples, fadeOutSamples);
    const int numChannels = buffer.getNumChannels();
    SharedPeak peak;

    // Each piece goes through the steps one after another while it is in the cache.
    forEachPieceOf (buffer, drives ? mathsPieceSamples : streamingPieceSamples,
                    [&] (float* const* channels, int begin, int end)
                    {
                        for (int channel = 0; drives && channel < numChannels; ++channel)
                            drive (channels[channel], begin, end, normalising, g);

                        if (numChannels >= 2)
                            widen (channels[0], channels[1], begin, end, width);

                        fades.apply (channels, numChannels, begin, end);

                        for (int channel = 0; channel < numChannels; ++channel)
                            sanitizeSamples (channels[channel] + begin, end - begin);

                        peak.measure (buffer, begin, end);
                    });

    return peak.get();
}
