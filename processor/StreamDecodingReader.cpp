#include "StreamDecodingReader.h"

#include <climits>
#include <cstdio>
#include <cstring>

StreamDecodingReader::StreamDecodingReader (juce::InputStream* stream, const juce::String& nameOfFormat)
    : juce::AudioFormatReader (stream, nameOfFormat)
{
    sampleRate = 0.0;
    numChannels = 0;
    lengthInSamples = 0;
}

juce::AudioFormatReader* StreamDecodingReader::keepIfOpened (std::unique_ptr<StreamDecodingReader> reader,
                                                             bool deleteStreamIfOpeningFails)
{
    if (reader->sampleRate > 0.0 && reader->numChannels > 0)
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

bool StreamDecodingReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    auto readable = true;

    while (numSamples > 0 && startSampleInFile < lengthInSamples)
    {
        if (startSampleInFile < blockStart)
        {
            blockStart = 0;
            blockFrames = 0;

            if (! rewind())
            {
                readable = false;
                break;
            }
        }

        if (startSampleInFile >= blockStart + blockFrames)
        {
            if (! decodeFurther())
                break;

            continue;
        }

        const auto first = (int) (startSampleInFile - blockStart);
        const auto count = (int) juce::jmin ((juce::int64) numSamples, (juce::int64) (blockFrames - first),
                                             lengthInSamples - startSampleInFile);

        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destSamples[channel] != nullptr)
                std::memcpy (destSamples[channel] + startOffsetInDestBuffer, blockChannel (channel) + first,
                             sizeof (int) * (size_t) count);

        startOffsetInDestBuffer += count;
        startSampleInFile += count;
        numSamples -= count;
    }

    // Past the end of the stream, as past the end of any file, the samples are silence.
    if (numSamples > 0)
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destSamples[channel] != nullptr)
                std::memset (destSamples[channel] + startOffsetInDestBuffer, 0, sizeof (int) * (size_t) numSamples);

    return readable;
}

bool StreamDecodingReader::decodeFurther()
{
    blockStart += blockFrames;
    blockFrames = 0;

    if (decodeNextBlock())
        return true;

    lengthInSamples = juce::jmin (lengthInSamples, blockStart);
    return false;
}

void StreamDecodingReader::startBlock (int numFrames)
{
    blockFrames = numFrames;
    blockSamples.resize ((size_t) numChannels * (size_t) numFrames);
}

int* StreamDecodingReader::blockChannel (int channel) noexcept
{
    return blockSamples.data() + (size_t) channel * (size_t) blockFrames;
}

void StreamDecodingReader::storeFloats (int channel, const float* samples, int numFrames) noexcept
{
    std::memcpy (blockChannel (channel), samples, sizeof (float) * (size_t) numFrames);
}

size_t StreamDecodingReader::readFrom (juce::InputStream& stream, void* buffer, size_t bytes)
{
    return (size_t) juce::jmax (0, stream.read (buffer, (int) juce::jmin (bytes, (size_t) INT_MAX)));
}

juce::int64 StreamDecodingReader::seekWithin (juce::InputStream& stream, juce::int64 offset, int whence)
{
    const auto size = stream.getTotalLength();
    juce::int64 base = -1;

    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = stream.getPosition();
    else if (whence == SEEK_END)
        base = size;

    // Compared before adding: the offsets come from decoders reading untrusted streams.
    if (size < 0 || base < 0 || base > size || offset < -base || offset > size - base
        || ! stream.setPosition (base + offset))
        return -1;

    return base + offset;
}
