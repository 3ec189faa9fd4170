#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What a walk over a WAV (RIFF or RF64) or AIFF header finds, chunk by chunk as JUCE's reader of
    the format walks it. JUCE's reader believes every size in the header and parses metadata that
    a word never uses with code that allocates a chunk at whatever length it claims (up to 4 GiB
    for a file of a few bytes) and reads past the end of some (AIFF "cate"). */
struct UncompressedLayout
{
    /** False when the reader must not see the stream at all: no sound chunk, an RF64 size of
        2^62 bytes or more (JUCE adds it to stream positions unchecked, and one near the largest
        64-bit integer overflows), or a WAV bit depth field over 64 (JUCE then takes the frame
        size from the byte rate, which no real file needs). */
    bool usable = false;

    /** Where the reader takes the first frame from: the start of the last sound chunk. */
    juce::int64 dataStart = 0;

    /** The stream positions of the type fields of metadata chunks, which the reader need not see. */
    std::vector<juce::int64> metadataTypes;
};

/** The walks leave the stream where it was. */
UncompressedLayout walkWavHeader (juce::InputStream& stream);
UncompressedLayout walkAiffHeader (juce::InputStream& stream);
