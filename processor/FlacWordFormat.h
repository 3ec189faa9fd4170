#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** JUCE's FLAC format with a reader of its own for word files. JUCE's reader believes the total
    that the stream's header claims and pads the rest with silence; this one decodes the stream
    and stops where it really ends, with the very samples JUCE's reader gives a genuine file.
    The writer is JUCE's. */
class FlacWordFormat : public juce::FlacAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
};
