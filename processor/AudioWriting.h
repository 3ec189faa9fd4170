#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Writes every sample of a stereo buffer as 24-bit integer PCM in the given format, then closes
    the writer and the stream, which completes the file. False when the format refuses the stream
    or the write fails; the stream is released on every path. */
bool writeStereo24 (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                    const juce::AudioBuffer<float>& buffer, double sampleRate);
