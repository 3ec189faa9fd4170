#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/** A reader of a compressed word file that decodes its stream from the start, one block after
    another, and hands the blocks out as the 32-bit samples that AudioFormatReader works with
    (left-aligned integers or floats, as the subclass decodes them). A header can claim any
    length: when the stream ends before it, lengthInSamples drops to what the stream really held,
    so that a caller sees the real end. Reads go forward; one that goes back starts the decoder
    again from the beginning. */
class StreamDecodingReader : public juce::AudioFormatReader
{
public:
    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The reader, once it found a rate and channels to read; otherwise null, with the stream
        deleted or left to its owner as AudioFormat::createReaderFor promises. */
    static juce::AudioFormatReader* keepIfOpened (std::unique_ptr<StreamDecodingReader> reader,
                                                  bool deleteStreamIfOpeningFails);

protected:
    StreamDecodingReader (juce::InputStream* stream, const juce::String& nameOfFormat);

    /** Decodes at least one frame into the block (startBlock, then its channels); false at the
        end of the stream or where the decoder cannot go on. */
    virtual bool decodeNextBlock() = 0;

    /** Back to the first frame of the stream; false when that is impossible. */
    virtual bool rewind() = 0;

    /** Makes the block numFrames long in every channel. */
    void startBlock (int numFrames);
    int* blockChannel (int channel) noexcept;
    void storeFloats (int channel, const float* samples, int numFrames) noexcept;

    /** Reads what the stream has of bytes bytes; the number read. */
    static size_t readFrom (juce::InputStream& stream, void* buffer, size_t bytes);

    /** Seeks as lseek and fseek describe it, within the stream's bytes: the new position, or -1
        when it would lie outside them. */
    static juce::int64 seekWithin (juce::InputStream& stream, juce::int64 offset, int whence);

    /** The stream behind the handle that a decoder's callbacks are given. */
    static juce::InputStream& streamOf (void* handle) { return *static_cast<juce::InputStream*> (handle); }

private:
    bool decodeFurther();

    std::vector<int> blockSamples;
    int blockFrames = 0;
    juce::int64 blockStart = 0;  // the stream's frame at the block's first
};
