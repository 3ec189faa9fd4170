#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The formats of word files, under the names and extensions of JUCE's basic formats on this
    platform (WAV first, the default; AIFF; FLAC; Ogg Vorbis; MP3). Every reader they make reads
    what its file really holds: either its lengthInSamples frames, bounded by the file's size, or,
    for the compressed formats, frames up to a length that drops to the real end as the stream
    is read. A reader that could not really convert its samples is never made. */
void registerWordFormats (juce::AudioFormatManager& formats);
