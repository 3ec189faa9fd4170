#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's Ogg Vorbis format with a reader of its own for word files. JUCE's reader takes its
    length from the granule position of the stream's last page, whatever that claims, pads with
    silence up to it, and copies as many channels from every link of a chained stream as the
    first link had, even from a link with fewer. This one stops where the stream really ends or
    changes its shape. The writer is JUCE's. */
class OggWordFormat : public juce::OggVorbisAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
};
