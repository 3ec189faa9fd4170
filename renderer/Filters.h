#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** One-pole low-pass in single precision. A default-made filter passes its input through. */
struct OnePole
{
    float coefficient = 0.0f;  // exp (-2 pi f / sampleRate)
    float state = 0.0f;        // the last output

    void setup (double sampleRate, float frequency)
    {
        coefficient = std::exp ((frequency * -juce::MathConstants<float>::twoPi) / (float) sampleRate);
        state = 0.0f;
    }

    float process (float x)
    {
        state = (1.0f - coefficient) * x + coefficient * state;
        return state;
    }
};

/** RBJ cookbook low-pass or high-pass section, transposed direct form II with double
    coefficients and state; samples pass in and out as float. A default-made section passes its
    input through. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;  // already divided by a0, subtracted in process()
    double z1 = 0.0, z2 = 0.0;

    /** Corner frequencies above 0.45 x sampleRate are lowered to it: nearer to Nyquist the
        section becomes unstable (PHONE's 3200 Hz at rates of 6400 Hz and below). */
    void setup (double sampleRate, double frequency, double q, bool highPass)
    {
        const double w = std::fmin (frequency, sampleRate * 0.45) * juce::MathConstants<double>::twoPi / sampleRate;
        const double c = std::cos (w);
        const double s = std::sin (w);
        const double alpha = s / (q + q);
        const double a0 = alpha + 1.0;

        if (highPass)
        {
            b0 = (c + 1.0) * 0.5 / a0;
            b1 = -(c + 1.0) / a0;
        }
        else
        {
            b0 = (1.0 - c) * 0.5 / a0;
            b1 = (1.0 - c) / a0;
        }

        b2 = b0;
        a1 = (c * -2.0) / a0;
        a2 = (1.0 - alpha) / a0;
        reset();
    }

    float process (float x)
    {
        const double v = x;
        const double y = v * b0 + z1;
        z1 = (v * b1 - y * a1) + z2;
        z2 = v * b2 - y * a2;
        return (float) y;
    }

    void reset()
    {
        z1 = 0.0;
        z2 = 0.0;
    }
};
