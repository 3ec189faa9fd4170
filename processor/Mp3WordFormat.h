#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** MP3 word files through Debian's libmpg123, in place of JUCE's own MP3 format, which reports
    twice the length of every MPEG-2 and MPEG-2.5 file (all MP3 at 24 kHz and below) and reads
    out of bounds on hostile files. The length is exact and gapless: the encoder's delay and
    padding are taken off, so a word keeps its place. Read only, as JUCE's. */
class Mp3WordFormat : public juce::AudioFormat
{
public:
    Mp3WordFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    /** None: MP3 is only read. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* stream, double sampleRate, unsigned int numChannels,
                                              int bitsPerSample, const juce::StringPairArray& metadata,
                                              int qualityOptionIndex) override;

    using juce::AudioFormat::createWriterFor;
};
