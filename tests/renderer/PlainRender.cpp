#include "PlainRender.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Samples are read and written through channel pointers throughout: JUCE's own copies, reversals and
// magnitudes skip a buffer that is flagged as cleared, whatever it holds.

namespace plain
{
    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;
        constexpr float twoPi = juce::MathConstants<float>::twoPi;

        juce::AudioBuffer<float> silentBuffer (int numChannels, int numSamples)
        {
            juce::AudioBuffer<float> buffer (numChannels, numSamples);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                float* samples = buffer.getWritePointer (channel);

                for (int i = 0; i < numSamples; ++i)
                    samples[i] = 0.0f;
            }

            return buffer;
        }

        /** The first numSamples of the first numChannels of source. */
        juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source, int numChannels, int numSamples)
        {
            juce::AudioBuffer<float> copy (numChannels, numSamples);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const float* from = source.getReadPointer (channel);
                float* to = copy.getWritePointer (channel);

                for (int i = 0; i < numSamples; ++i)
                    to[i] = from[i];
            }

            return copy;
        }

        /** 0.5 - cos (i pi / length) x 0.5: the raised-cosine gain of sample i of a fade. */
        float fadeGain (int i, int length)
        {
            const float angle = ((float) i * pi) / (float) length;
            return 0.5f - std::cos (angle) * 0.5f;
        }
    }

    //==============================================================================
    void OnePole::setup (double sampleRate, float frequency)
    {
        const float exponent = (frequency * -twoPi) / (float) sampleRate;
        coefficient = std::exp (exponent);
        state = 0.0f;
    }

    float OnePole::process (float x)
    {
        const float y = (1.0f - coefficient) * x + coefficient * state;
        state = y;
        return y;
    }

    void Biquad::setup (double sampleRate, double frequency, double q, bool highPass)
    {
        // Corners above 0.45 x sampleRate are lowered to it: nearer to Nyquist the section turns unstable.
        const double corner = std::min (frequency, sampleRate * 0.45);
        const double w = corner * juce::MathConstants<double>::twoPi / sampleRate;
        const double c = std::cos (w);
        const double s = std::sin (w);
        const double alpha = s / (q + q);
        const double a0 = alpha + 1.0;

        b0 = highPass ? (c + 1.0) * 0.5 / a0 : (1.0 - c) * 0.5 / a0;
        b1 = highPass ? -(c + 1.0) / a0 : (1.0 - c) / a0;
        b2 = b0;
        a1 = (c * -2.0) / a0;
        a2 = (1.0 - alpha) / a0;
        z1 = 0.0;
        z2 = 0.0;
    }

    float Biquad::process (float x)
    {
        const double v = (double) x;
        const double y = v * b0 + z1;
        const double previousZ2 = z2;
        z2 = v * b2 - y * a2;
        z1 = (v * b1 - y * a1) + previousZ2;
        return (float) y;
    }

    void Biquad::reset()
    {
        z1 = 0.0;
        z2 = 0.0;
    }

    //==============================================================================
    void Allpass::setup (double sampleRate, double milliseconds, float newGain)
    {
        const int size = std::max (2, (int) (sampleRate * milliseconds / 1000.0));
        buffer = std::vector<float> ((size_t) size, 0.0f);
        index = 0;
        gain = newGain;
    }

    float Allpass::process (float x)
    {
        const float b = buffer[(size_t) index];
        const float w = b * gain + x;
        buffer[(size_t) index] = w;
        index = index + 1;

        if (index == (int) buffer.size())
            index = 0;

        return b - gain * w;
    }

    void ReverbNetwork::prepare (double sampleRate, double rt60Seconds, float size, float dampingHz)
    {
        const double milliseconds[numLines] = { 23.7, 31.1, 37.9, 43.3, 53.7, 61.3, 71.9, 83.1 };
        const double rt60 = std::max (rt60Seconds, 0.01);

        for (int i = 0; i < numLines; ++i)
        {
            const auto line = (size_t) i;
            const double samples = milliseconds[i] * ((double) size * 0.9 + 0.7) * sampleRate / 1000.0;
            lengths[line] = std::max (48, (int) samples);
            lines[line] = std::vector<float> ((size_t) (lengths[line] + 96), 0.0f);
            writePositions[line] = 0;
            dampStates[line] = 0.0f;

            feedbackGains[line] = (float) std::pow (10.0, -3.0 * (double) lengths[line] / (rt60 * sampleRate));
            phases[line] = ((float) i * 0.125f * 2.0f) * pi;
        }

        dampCoefficient = std::exp ((dampingHz * -twoPi) / (float) sampleRate);
        phaseIncrement = 1.9477875f / (float) sampleRate;
        depth = (float) (sampleRate * 0.0007);
        diffuserA.setup (sampleRate, 4.7, 0.62f);
        diffuserB.setup (sampleRate, 1.9, 0.55f);
    }

    void ReverbNetwork::processSample (float input, float& left, float& right)
    {
        const float u = diffuserB.process (diffuserA.process (input));

        float o[numLines];
        float s = 0.0f;

        for (int i = 0; i < numLines; ++i)
        {
            const auto line = (size_t) i;
            const std::vector<float>& memory = lines[line];
            const int size = (int) memory.size();

            float r = ((float) writePositions[line] - (float) lengths[line]) + depth * std::sin (phases[line]);

            while (r < 0.0f)
                r = r + (float) size;

            // A tiny negative position plus the size can round to the size itself: that is sample 0.
            if (r >= (float) size)
                r = r - (float) size;

            const int i0 = (int) r;
            const int i1 = i0 + 1 == size ? 0 : i0 + 1;
            o[i] = (memory[(size_t) i1] - memory[(size_t) i0]) * (r - (float) i0) + memory[(size_t) i0];

            phases[line] = phases[line] + phaseIncrement;

            if (phases[line] > twoPi)
                phases[line] = phases[line] - twoPi;

            s = s + o[i];
        }

        const float reflection = s * 0.25f;

        for (int i = 0; i < numLines; ++i)
        {
            const auto line = (size_t) i;
            dampStates[line] = ((o[i] - reflection) * feedbackGains[line]) * (1.0f - dampCoefficient)
                               + dampCoefficient * dampStates[line];

            const float inputGain = i % 2 == 0 ? 0.5f : -0.5f;
            lines[line][(size_t) writePositions[line]] = dampStates[line] + u * inputGain;
            writePositions[line] = writePositions[line] + 1;

            if (writePositions[line] == (int) lines[line].size())
                writePositions[line] = 0;
        }

        left = (((o[0] - o[2]) + o[4]) - o[6]) * 0.5f;
        right = (((o[1] - o[3]) + o[5]) - o[7]) * 0.5f;
    }

    juce::AudioBuffer<float> renderReverb (const juce::AudioBuffer<float>& reversedWord, double sampleRate,
                                           int tailSamples, const RiserSettings& settings)
    {
        const int wordLength = reversedWord.getNumSamples();
        const int length = tailSamples + wordLength;
        auto output = silentBuffer (2, length);

        const double buildSeconds = stepSeconds (settings) * settings.count;
        const double size = std::min (buildSeconds * 0.35 + 0.3, 1.0);
        const double rt60Seconds = ((double) settings.swell * 1.3 + 0.35) * buildSeconds;
        const float dampingHz = settings.swell * 3500.0f + 4500.0f;

        ReverbNetwork network;
        network.prepare (sampleRate, rt60Seconds, (float) size, dampingHz);

        const float* wordLeft = reversedWord.getReadPointer (0);
        const float* wordRight = reversedWord.getReadPointer (1);
        float* left = output.getWritePointer (0);
        float* right = output.getWritePointer (1);

        for (int n = 0; n < length; ++n)
        {
            const float input = n < wordLength ? (wordLeft[n] + wordRight[n]) * 0.5f : 0.0f;
            network.processSample (input, left[n], right[n]);
        }

        return output;
    }

    //==============================================================================
    juce::AudioBuffer<float> renderDelay (const juce::AudioBuffer<float>& reversedWord, double sampleRate,
                                          int stepSamples, const RiserSettings& settings)
    {
        const int wordLength = reversedWord.getNumSamples();
        const int count = settings.count;
        const int length = stepSamples * count + wordLength;
        auto output = silentBuffer (2, length);
        auto copy = copyOf (reversedWord, 2, wordLength);

        float u = settings.swell * 54.0f;
        u = 60.0f - u;
        u = -u;
        u = u / (float) count;
        const float repeatGain = dbToGain (u);

        OnePole lowPasses[2];
        Biquad highPasses[2];

        for (int k = 0; k < 2; ++k)
        {
            lowPasses[k].setup (sampleRate, settings.swell * 7000.0f + 3500.0f);
            highPasses[k].setup (sampleRate, 140.0, 0.7, true);
        }

        float* left = output.getWritePointer (0);
        float* right = output.getWritePointer (1);
        float* const copyChannels[2] = { copy.getWritePointer (0), copy.getWritePointer (1) };
        const float* copyLeft = copyChannels[0];
        const float* copyRight = copyChannels[1];

        for (int j = 1; j <= count; ++j)
        {
            const int offset = j * stepSamples;

            for (int k = 0; k < 2; ++k)
            {
                float* samples = copyChannels[k];
                lowPasses[k].state = 0.0f;
                highPasses[k].reset();

                for (int i = 0; i < wordLength; ++i)
                    samples[i] = highPasses[k].process (lowPasses[k].process (samples[i])) * repeatGain;
            }

            const bool pingPong = settings.character == RiserCharacter::pingPong;
            const float leftGain = j % 2 == 1 ? 1.0f : 0.18f;
            const float rightGain = j % 2 == 1 ? 0.18f : 1.0f;

            for (int i = 0; i < wordLength && offset + i < length; ++i)
            {
                if (pingPong)
                {
                    const float mid = (copyLeft[i] + copyRight[i]) * 0.5f;
                    left[offset + i] = left[offset + i] + mid * leftGain;
                    right[offset + i] = right[offset + i] + mid * rightGain;
                }
                else
                {
                    left[offset + i] = left[offset + i] + copyLeft[i];
                    right[offset + i] = right[offset + i] + copyRight[i];
                }
            }
        }

        return output;
    }

    //==============================================================================
    void applyPhone (juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        Biquad highPass;
        Biquad lowPass;
        highPass.setup (sampleRate, 320.0, 0.8, true);
        lowPass.setup (sampleRate, 3200.0, 1.1, false);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);
            highPass.reset();
            lowPass.reset();

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float y = lowPass.process (highPass.process (samples[i]));
                samples[i] = std::tanh (y * 3.2f) * 0.8f;
            }
        }
    }

    void applyChorus (juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const float base = (float) (sampleRate * 0.008);
        const float depth = (float) (sampleRate * 0.0025);
        const float sr = (float) sampleRate;
        const float rates[2] = { 0.9f, 1.3f };
        const int n = buffer.getNumSamples();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);
            const std::vector<float> dry (samples, samples + n);
            const float phase = channel == 0 ? 0.0f : juce::MathConstants<float>::halfPi;

            for (int j = 0; j < n; ++j)
            {
                float sum = 0.0f;

                for (int k = 0; k < 2; ++k)
                {
                    const float arg = ((rates[k] * twoPi) * (float) j) / sr + phase + (float) k * 2.1f;
                    const float r = (float) j - (std::sin (arg) * depth + base);

                    if (r < 0.0f)
                        continue;

                    const int i0 = (int) r;
                    const float x0 = dry[(size_t) i0];
                    const float x1 = i0 + 1 < n ? dry[(size_t) i0 + 1] : x0;
                    sum = sum + ((r - (float) i0) * (x1 - x0) + x0);
                }

                samples[j] = dry[(size_t) j] * 0.6f + sum * 0.5f;
            }
        }
    }

    void applyTremolo (juce::AudioBuffer<float>& buffer, int buildSamples, int periodSamples)
    {
        const float period = (float) std::max (1, periodSamples);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float cycles = (float) (buildSamples - i) / period;
            const float g = 1.0f - (1.0f - std::cos (cycles * twoPi)) * 0.45f;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.getWritePointer (channel)[i] *= g;
        }
    }

    void applyPingPong (juce::AudioBuffer<float>& buffer, double sampleRate, int buildSamples, int stepSamples)
    {
        if (buffer.getNumChannels() < 2)
            return;

        const float c = std::exp (-1.0f / (float) (sampleRate * 0.006));
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        float s = 0.0f;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int k = (int) std::floor ((float) (buildSamples - i) / (float) std::max (1, stepSamples));
            const float target = k % 2 == 0 ? 1.0f : -1.0f;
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

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);
            highPass.reset();

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = highPass.process (samples[i]);
        }
    }

    void applyTone (juce::AudioBuffer<float>& buffer, double sampleRate, float tone)
    {
        if (std::abs (tone) < 0.01f)
            return;

        const float h = tone * 0.75f;
        const float up = h + 1.0f;
        const float down = 1.0f - h;
        OnePole lowPass;
        lowPass.setup (sampleRate, 900.0f);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);
            lowPass.state = 0.0f;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = samples[i];
                const float lp = lowPass.process (x);
                samples[i] = (x - lp) * up + lp * down;
            }
        }
    }

    void applyDrive (juce::AudioBuffer<float>& buffer, float drive)
    {
        if (drive < 0.005f)
            return;

        normaliseToDb (buffer, 0.0f);
        const float g = drive * 8.0f + 1.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = std::tanh (g * samples[i]);
        }
    }

    void applyWidth (juce::AudioBuffer<float>& buffer, float width)
    {
        if (buffer.getNumChannels() < 2)
            return;

        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = ((left[i] - right[i]) * 0.5f) * width;
            left[i] = side + mid;
            right[i] = mid - side;
        }
    }

    void applyFades (juce::AudioBuffer<float>& buffer, int fadeInSamples, int fadeOutSamples)
    {
        const int length = buffer.getNumSamples();
        const int half = length / 2;
        const int fadeIn = std::min (fadeInSamples, half);
        const int fadeOut = std::min (fadeOutSamples, half);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < fadeIn; ++i)
                samples[i] = samples[i] * fadeGain (i, fadeIn);

            for (int i = 0; i < fadeOut; ++i)
                samples[length - 1 - i] = samples[length - 1 - i] * fadeGain (i, fadeOut);
        }
    }

    //==============================================================================
    int sanitize (juce::AudioBuffer<float>& buffer)
    {
        int replaced = 0;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (! std::isfinite (samples[i]))
                {
                    samples[i] = 0.0f;
                    ++replaced;
                }
            }
        }

        return replaced;
    }

    void normaliseToDb (juce::AudioBuffer<float>& buffer, float db)
    {
        float peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const float* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (std::isnan (samples[i]))
                    return;

                peak = std::max (peak, std::abs (samples[i]));
            }
        }

        if (! std::isfinite (peak) || peak < 1.0e-6f)
            return;

        const float gain = dbToGain (db) / peak;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = samples[i] * gain;
        }
    }

    void reverseChannels (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < n / 2; ++i)
            {
                const float first = samples[i];
                samples[i] = samples[n - 1 - i];
                samples[n - 1 - i] = first;
            }
        }
    }

    float dbToGain (float db)
    {
        return std::pow (10.0f, db / 20.0f);
    }

    //==============================================================================
    juce::AudioBuffer<float> renderRiser (const juce::AudioBuffer<float>& word, double sampleRate,
                                          const RiserSettings& requested)
    {
        const int wordLength = word.getNumSamples();

        if (wordLength <= 0 || word.getNumChannels() < 2 || ! isUsableSampleRate (sampleRate))
            return juce::AudioBuffer<float> (2, 0);

        const RiserSettings settings = clampedSettings (requested);
        const bool reverbMode = settings.mode == RiserMode::reverb;
        const int stepSamples = std::max (1, juce::roundToInt (stepSeconds (settings) * sampleRate));
        const int count = std::max (1, settings.count);

        // Every length of the render must stay a 32-bit sample count.
        if ((juce::int64) stepSamples * count + wordLength > std::numeric_limits<int>::max())
            return juce::AudioBuffer<float> (2, 0);

        const int buildSamples = stepSamples * count;

        auto reversed = copyOf (word, word.getNumChannels(), wordLength);
        sanitize (reversed);
        reverseChannels (reversed);

        auto wet = reverbMode ? renderReverb (reversed, sampleRate, buildSamples, settings)
                              : renderDelay (reversed, sampleRate, stepSamples, settings);
        reverseChannels (wet);

        const int length = settings.includeWord ? buildSamples + wordLength : buildSamples;
        auto output = copyOf (wet, 2, length);

        if (settings.includeWord)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                const float* forward = word.getReadPointer (channel);
                float* samples = output.getWritePointer (channel);

                for (int i = 0; i < wordLength; ++i)
                    samples[buildSamples + i] = samples[buildSamples + i] + forward[i];
            }

            sanitize (output);
        }

        switch (settings.character)
        {
            case 1: applyPhone (output, sampleRate); break;
            case 2: applyChorus (output, sampleRate); break;
            case 3:
                applyTremolo (output, buildSamples, reverbMode ? stepSamples : std::max (1, stepSamples / 2));
                break;
            case 4:
                if (reverbMode)
                    applyPingPong (output, sampleRate, buildSamples, stepSamples);
                break;
            default: break;
        }

        applyHighPass (output, sampleRate, 80.0);
        applyTone (output, sampleRate, settings.tone);
        applyDrive (output, settings.drive);
        applyWidth (output, settings.width);

        const int fadeIn = (int) (sampleRate * 0.01);
        const int fadeOut = settings.includeWord ? (int) (sampleRate * 0.01) : (int) (sampleRate * 0.0015);
        applyFades (output, fadeIn, fadeOut);

        sanitize (output);
        normaliseToDb (output, settings.levelDb);
        return output;
    }
}
