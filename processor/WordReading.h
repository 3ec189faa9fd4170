#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** At most the first 600 s of what the reader really holds, both channels (a mono file on both):
    read in blocks into a buffer that grows only by what was read, up to the first block that
    runs past the reader's length, which a reader may lower as it finds its real end. Empty when
    a read fails. Every sample is one the reader wrote or silence, never what the memory held. */
juce::AudioBuffer<float> readWord (juce::AudioFormatReader& reader);
