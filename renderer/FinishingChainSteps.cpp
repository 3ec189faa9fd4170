#include "FinishingChainSteps.h"

#include "BufferOperations.h"
#include "StereoFilters.h"

#include <cmath>

namespace
{
    constexpr float floatPi = juce::MathConstants<float>::pi;
    constexpr float floatTwoPi = juce::MathConstants<float>::twoPi;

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

    /** Every channel through a copy of filter of its own, from the filter's state, carried from one
        stretch to the next. Channels go in pairs through one loop: the two recursions are
        independent, so their latencies overlap, and a pair on one thread is as quick as the two
        channels on two. */
    template <typename Filter>
    ChainStep filterStep (float* const* channels, int numChannels, const Filter& filter)
    {
        return { [channels, numChannels, set = currentInstructionSet(),
                  filters = std::vector<Filter> ((size_t) numChannels, filter)] (int begin, int end) mutable
                 {
                     for (int channel = 0; channel + 1 < numChannels; channel += 2)
                         filterPair (set, filters[(size_t) channel], filters[(size_t) channel + 1], channels[channel],
                                     channels[channel + 1], begin, end);

                     if (numChannels % 2 != 0)
                     {
                         // The last channel alone; its state in a local, where the samples' stores cannot reach it.
                         auto last = filters.back();
                         auto* samples = channels[numChannels - 1];

                         for (int i = begin; i < end; ++i)
                             samples[i] = last.process (samples[i]);

                         filters.back() = last;
                     }
                 },
                 true };
    }

    /** A step that runs perSample (channel, begin, end) for every channel of a stretch. */
    template <typename PerChannel>
    ChainStep everyChannelStep (float* const* channels, int numChannels, PerChannel perChannel)
    {
        return { [channels, numChannels, perChannel] (int begin, int end)
                 {
                     for (int channel = 0; channel < numChannels; ++channel)
                         perChannel (channels[channel], begin, end);
                 } };
    }

    void saturate (float* samples, int begin, int end, float inputGain, float outputGain)
    {
        for (int i = begin; i < end; ++i)
            samples[i] = std::tanh (samples[i] * inputGain) * outputGain;
    }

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

    /** The chorus's two voices of one channel: base delay, depth and rates from the sample rate. */
    struct ChorusVoices
    {
        float base, depth, sr;
        float angularRates[2];
        float voicePhases[2];  // voice k starts k x 2.1 radians on

        explicit ChorusVoices (double sampleRate)
            : base ((float) (sampleRate * 0.008)),
              depth ((float) (sampleRate * 0.0025)),
              sr ((float) sampleRate),
              angularRates { 0.9f * floatTwoPi, 1.3f * floatTwoPi },
              voicePhases { 0.0f, 2.1f }
        {
        }

        /** The samples [begin, end) of a channel of n samples, read from dry, which holds the
            channel's samples as they were from dryBegin on. */
        void apply (const float* dry, int dryBegin, float* samples, int n, float phase, int begin, int end) const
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
                        const float x0 = dry[i0 - dryBegin];
                        const float x1 = i0 + 1 < n ? dry[i0 + 1 - dryBegin] : x0;
                        sum = sum + ((r - (float) i0) * (x1 - x0) + x0);
                    }

                    samples[j] = dry[j - dryBegin] * 0.6f + sum * 0.5f;
                }
            }
        }
    };

    float chorusPhase (int channel)
    {
        return channel == 0 ? 0.0f : juce::MathConstants<float>::halfPi;
    }
}

bool toneRuns (float tone)
{
    return std::abs (tone) >= 0.01f;
}

bool driveRuns (float drive)
{
    return drive >= 0.005f;
}

ChainStep phoneBandStep (float* const* channels, int numChannels, double sampleRate)
{
    Chained<Biquad, Biquad> band;
    band.first.setup (sampleRate, 320.0, 0.8, true);
    band.second.setup (sampleRate, 3200.0, 1.1, false);
    return filterStep (channels, numChannels, band);
}

ChainStep phoneSaturationStep (float* const* channels, int numChannels)
{
    return everyChannelStep (channels, numChannels,
                             [] (float* samples, int begin, int end) { saturate (samples, begin, end, 3.2f, 0.8f); });
}

ChainStep tremoloStep (float* const* channels, int numChannels, int buildSamples, int periodSamples)
{
    const auto period = (float) std::max (1, periodSamples);

    return { [channels, numChannels, buildSamples, period] (int begin, int end)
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

                     for (int channel = 0; channel < numChannels; ++channel)
                     {
                         auto* samples = channels[channel] + start;

                         for (int s = 0; s < count; ++s)
                             samples[s] *= gains[s];
                     }
                 }
             } };
}

ChainStep pingPongStep (float* left, float* right, double sampleRate, int buildSamples, int stepSamples)
{
    const float c = std::exp (-1.0f / (float) (sampleRate * 0.006));
    const auto step = (float) std::max (1, stepSamples);

    return { [left, right, c, step, buildSamples, state = 0.0f] (int begin, int end) mutable
             {
                 float s = state;

                 for (int i = begin; i < end; ++i)
                 {
                     const auto k = (int) std::floor ((float) (buildSamples - i) / step);
                     const float target = (k % 2 != 0) ? -1.0f : 1.0f;
                     s = (s - target) * c + target;

                     const float m = (left[i] + right[i]) * 0.5f;
                     left[i] = (s * 0.38f + 0.62f) * m;
                     right[i] = (0.62f - s * 0.38f) * m;
                 }

                 state = s;
             },
             true };
}

ChainStep highPassAndToneStep (float* const* channels, int numChannels, double sampleRate, double frequency, float tone)
{
    const auto highPass = makeHighPass (sampleRate, frequency);

    if (toneRuns (tone))
    {
        const Chained<Biquad, ToneTilt> filters { highPass, makeToneTilt (sampleRate, tone) };
        return filterStep (channels, numChannels, filters);
    }

    return filterStep (channels, numChannels, highPass);
}

ChainStep toneStep (float* const* channels, int numChannels, double sampleRate, float tone)
{
    return filterStep (channels, numChannels, makeToneTilt (sampleRate, tone));
}

ChainStep driveStep (float* const* channels, int numChannels, std::optional<float> normalising, float amount)
{
    const float g = driveGain (amount);
    return everyChannelStep (channels, numChannels,
                             [normalising, g] (float* samples, int begin, int end)
                             { drive (samples, begin, end, normalising, g); });
}

ChainStep widthStep (float* left, float* right, float width)
{
    return { [left, right, width] (int begin, int end) { widen (left, right, begin, end, width); }, false, true };
}

ChainStep fadesStep (float* const* channels, int numChannels, int numSamples, int fadeInSamples, int fadeOutSamples)
{
    const Fades fades (numSamples, fadeInSamples, fadeOutSamples);
    return { [channels, numChannels, fades] (int begin, int end) { fades.apply (channels, numChannels, begin, end); },
             false, true };
}

ChainStep peakStep (const juce::AudioBuffer<float>& buffer, SharedPeak& peak)
{
    return { [&buffer, &peak] (int begin, int end) { peak.measure (buffer, begin, end); }, false, true };
}

ChainStep tailStep (juce::AudioBuffer<float>& buffer, const TailSettings& settings, SharedPeak& peak)
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();
    const Fades fades (buffer.getNumSamples(), settings.fadeInSamples, settings.fadeOutSamples);
    const float g = driveGain (settings.drive);

    return { [&buffer, &peak, settings, channels, numChannels, fades, g] (int begin, int end)
             {
                 for (int channel = 0; settings.drives && channel < numChannels; ++channel)
                     drive (channels[channel], begin, end, settings.normalising, g);

                 if (numChannels >= 2)
                     widen (channels[0], channels[1], begin, end, settings.width);

                 fades.apply (channels, numChannels, begin, end);

                 for (int channel = 0; channel < numChannels; ++channel)
                     sanitizeSamples (channels[channel] + begin, end - begin);

                 peak.measure (buffer, begin, end);
             },
             false, ! settings.drives };
}

int ChorusStretches::reachSamples (double sampleRate, int numSamples)
{
    const ChorusVoices voices (sampleRate);

    // Behind: the longest delay, plus what rounding the sample index to float can move a read
    // position by in a long buffer (up to numSamples x 2^-24 each way), with room to spare. Ahead:
    // that rounding alone.
    return (int) std::ceil (voices.base + voices.depth) + 2 * (numSamples >> 22) + 6;
}

ChorusStretches::ChorusStretches (const juce::AudioBuffer<float>& buffer, double rate, int stretch)
    : sampleRate (rate),
      numSamples (buffer.getNumSamples()),
      numChannels (buffer.getNumChannels()),
      stretchSamples (stretch)
{
    const int reach = reachSamples (sampleRate, numSamples);
    reachAhead = (numSamples >> 22) + 3;
    reachBehind = reach - reachAhead;

    const int numStretches = (numSamples + stretchSamples - 1) / stretchSamples;
    neighbourhoods.resize (offsetOf (numStretches, 0));

    for (int stretchIndex = 0; stretchIndex < numStretches; ++stretchIndex)
    {
        const int begin = stretchIndex * stretchSamples;
        const int end = std::min (begin + stretchSamples, numSamples);
        const int behind = std::max (0, begin - reachBehind);
        const int ahead = std::min (numSamples, end + reachAhead);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);
            auto* kept = neighbourhoods.data() + offsetOf (stretchIndex, channel);
            std::copy (samples + behind, samples + begin, kept);
            std::copy (samples + end, samples + ahead, kept + reachBehind);
        }
    }
}

size_t ChorusStretches::offsetOf (int stretchIndex, int channel) const
{
    return ((size_t) stretchIndex * (size_t) numChannels + (size_t) channel) * (size_t) (reachBehind + reachAhead);
}

ChainStep ChorusStretches::step (float* const* channels) const
{
    return { [this, channels] (int begin, int end)
             {
                 const ChorusVoices voices (sampleRate);
                 const int stretchIndex = begin / stretchSamples;
                 const int dryBegin = std::max (0, begin - reachBehind);
                 const int dryEnd = std::min (numSamples, end + reachAhead);

                 // The stretch as it was, between the neighbourhoods that were kept for it.
                 juce::HeapBlock<float> dry ((size_t) (dryEnd - dryBegin));

                 for (int channel = 0; channel < numChannels; ++channel)
                 {
                     const auto* kept = neighbourhoods.data() + offsetOf (stretchIndex, channel);
                     auto* samples = channels[channel];
                     std::copy (kept, kept + (begin - dryBegin), dry.get());
                     std::copy (samples + begin, samples + end, dry + (begin - dryBegin));
                     std::copy (kept + reachBehind, kept + reachBehind + (dryEnd - end), dry + (end - dryBegin));
                     voices.apply (dry, dryBegin, samples, numSamples, chorusPhase (channel), begin, end);
                 }
             } };
}
