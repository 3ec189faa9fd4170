#include "AudioWriting.h"

bool writeStereo24 (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream> stream,
                    const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (stream == nullptr)
        return false;

    // The writer owns the stream only once it has been made; until then it stays ours.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
