/*
 * Reworks an audio buffer in place, one effect per function, each running over the whole buffer
 * from its first sample. No state outlives a call: filters, modulation phases and the panning
 * glide start afresh, so a signal handed over in pieces would restart them at every piece. The
 * recursive filters share one template that gives each channel its own copy of a prepared filter.
 * Tremolo and ping-pong take their timing from the distance to buildSamples, which keeps both
 * aligned to that sample rather than to the buffer's start.
 */
#include "FinishingSteps.h"

#include "BufferOperations.h"
#include "Filters.h"

#include <cmath>

namespace
{
    constexpr float floatPi = 3.1415927f;
    constexpr float floatTwoPi = 6.2831855f;

    // Runs every channel, from a cleared state, through filter.process(). Channels go in pairs
    // through one loop: the two recursions are independent, so their latencies overlap.
    template <typename Filter>
    void filterEveryChannel (juce::AudioBuffer<float>& buffer, Filter filter)
    {
        const int numChannels = buffer.getNumChannels();
        const int numSamples = buffer.getNumSamples();
        int channel = 0;

        for (; channel + 1 < numChannels; channel += 2)
        {
            // Each channel needs its own copy, because process() changes the state. The copies
            // inherit whatever state the argument holds, so callers pass a filter fresh from
            // setup().
            auto firstFilter = filter;
            auto secondFilter = filter;
            auto* first = buffer.getWritePointer (channel);
            auto* second = buffer.getWritePointer (channel + 1);

            for (int i = 0; i < numSamples; ++i)
            {
                first[i] = firstFilter.process (first[i]);
                second[i] = secondFilter.process (second[i]);
            }
        }

        // Takes the channel left over from an odd count: of three channels, 0 and 1 run as a pair
        // and 2 runs here.
        for (; channel < numChannels; ++channel)
        {
            auto channelFilter = filter;
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = channelFilter.process (samples[i]);
        }
    }

    // The filters of the telephone line; its saturation runs as a loop of its own afterwards, so the
    // filter states are not spilled around every tanh call.
    struct PhoneBand
    {
        Biquad highPass, lowPass;

        float process (float x)
        {
            return lowPass.process (highPass.process (x));
        }
    };

    // Splits the input into a low-passed part and the remainder, then weights them separately. The
    // two parts add up to the input, so with up and down both 1 the signal comes back unchanged
    // apart from rounding.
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

    // Rises from 0 at i = 0 through 0.5 half-way; 1 would be reached only at i = fadeLength, which
    // the fade loops stop short of. fadeLength must not be 0.
    float raisedCosine (int i, int fadeLength)
    {
        return 0.5f - std::cos (((float) i * floatPi) / (float) fadeLength) * 0.5f;
    }
}

void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    PhoneBand band;
    band.highPass.setup (sampleRate, 320.0, 0.8, true);
    band.lowPass.setup (sampleRate, 3200.0, 1.1, false);
    filterEveryChannel (buffer, band);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::tanh (samples[i] * 3.2f) * 0.8f;
    }
}

void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // The delay swings by depth around base: at 48000 Hz that is 384 plus or minus 120 samples. As
    // base exceeds depth, a voice reads only from behind the current sample.
    const auto base = (float) (sampleRate * 0.008);
    const auto depth = (float) (sampleRate * 0.0025);
    const auto sr = (float) sampleRate;
    const float rates[2] = { 0.9f, 1.3f };
    const int n = buffer.getNumSamples();

    const float angularRates[2] = { rates[0] * floatTwoPi, rates[1] * floatTwoPi };
    const float voicePhases[2] = { 0.0f, 2.1f };   // voice k starts k x 2.1 radians on

    // The voices read samples that the loop has already overwritten in the buffer, so they need an
    // untouched copy of the channel.
    std::vector<float> dry ((size_t) n);

    // The read positions of a block of samples are taken first: the sines' arguments in a loop that
    // vectorises, then the sine calls, then the interpolation, which calls nothing.
    constexpr int blockSamples = 64;
    float readPositions[2][blockSamples];

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        std::copy (samples, samples + n, dry.begin());
        const float* drySamples = dry.data();
        // Channels after the first run a quarter turn ahead, so their delays differ from the first
        // channel's and the voices spread in stereo.
        const float phase = channel == 0 ? 0.0f : 1.5707964f;

        for (int start = 0; start < n; start += blockSamples)
        {
            const int count = std::min (blockSamples, n - start);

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

                    // The voice has not reached the start of the signal yet and adds nothing. The
                    // check also keeps the index below from going negative.
                    if (r < 0.0f)
                        continue;

                    const int i0 = (int) r;
                    const float x0 = drySamples[i0];
                    const float x1 = i0 + 1 < n ? drySamples[i0 + 1] : x0;
                    sum = sum + ((r - (float) i0) * (x1 - x0) + x0);
                }

                samples[j] = drySamples[j] * 0.6f + sum * 0.5f;
            }
        }
    }
}

void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples)
{
    const auto period = (float) std::max (1, periodSamples);
    const int numSamples = buffer.getNumSamples();

    // The gains of a block of samples first, then every channel scaled by them.
    constexpr int blockSamples = 256;
    float gains[blockSamples];

    for (int start = 0; start < numSamples; start += blockSamples)
    {
        const int count = std::min (blockSamples, numSamples - start);

        // The cosine is 1 at whole periods, giving gain 1, and -1 half-way, giving 0.1; a quarter
        // period away the gain is 0.55.
        for (int s = 0; s < count; ++s)
            gains[s] = 1.0f - (1.0f - std::cos (((float) (buildSamples - (start + s)) / period) * floatTwoPi)) * 0.45f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel) + start;

            for (int s = 0; s < count; ++s)
                samples[s] *= gains[s];
        }
    }
}

void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples)
{
    if (buffer.getNumChannels() < 2)
        return;

    // Per-sample decay of the glide: after 6 ms the distance to the target has shrunk to 1/e,
    // about 37 percent.
    const float c = std::exp (-1.0f / (float) (sampleRate * 0.006));
    const auto step = (float) std::max (1, stepSamples);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    // Starts in the centre, where both gains are 0.62. At 1 the left gain is 1 and the right 0.24;
    // at -1 they swap.
    float s = 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Rounding down keeps the steps equally long past buildSamples. With buildSamples 400 and
        // step 100, i = 350 gives 0 and i = 450 gives -1, whereas truncation would give 0 for
        // both. An odd negative k leaves remainder -1, hence the comparison with 0 below.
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
    Biquad highPass;
    highPass.setup (sampleRate, frequency, 0.71, true);
    filterEveryChannel (buffer, highPass);
}

void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone)
{
    if (std::abs (tone) < 0.01f)
        return;

    const float h = tone * 0.75f;
    ToneTilt tilt { {}, h + 1.0f, 1.0f - h };
    tilt.lowPass.setup (sampleRate, 900.0f);
    filterEveryChannel (buffer, tilt);
}

void applyDrive (juce::AudioBuffer<float>& buffer, float drive)
{
    if (drive < 0.005f)
        return;

    // Bringing the peak to 1 first makes the saturation depend on drive and not on the incoming
    // level.
    normaliseToDb (buffer, 0.0f);
    const float g = drive * 8.0f + 1.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::tanh (g * samples[i]);
    }
}

void applyWidth (juce::AudioBuffer<float>& buffer, float width)
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Mid and side are both taken before either channel is written, since each output needs
        // both old samples.
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = ((left[i] - right[i]) * 0.5f) * width;
        left[i] = side + mid;
        right[i] = mid - side;
    }
}

void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples)
{
    const int length = buffer.getNumSamples();
    // Limiting each fade to half the buffer keeps them from overlapping: with 5 samples each
    // covers at most 2, and the middle one stays as it is.
    const int half = length / 2;
    const int fadeIn = std::min (fadeInSamples, half);
    const int fadeOut = std::min (fadeOutSamples, half);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < fadeIn; ++i)
            samples[i] *= raisedCosine (i, fadeIn);

        // Runs inwards from the end, so the last sample is multiplied by 0. A fade of length 0
        // skips the loop and with it the division by the length.
        for (int i = 0; i < fadeOut; ++i)
            samples[length - 1 - i] *= raisedCosine (i, fadeOut);
    }
}
