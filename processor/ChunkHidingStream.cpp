#include "ChunkHidingStream.h"

#include <algorithm>

ChunkHidingStream::ChunkHidingStream (std::unique_ptr<juce::InputStream> sourceStream,
                                      std::vector<juce::int64> typePositions)
    : source (std::move (sourceStream)),
      hidden (std::move (typePositions))
{
}

juce::InputStream* ChunkHidingStream::releaseSource()
{
    return source.release();
}

juce::int64 ChunkHidingStream::getTotalLength()
{
    return source->getTotalLength();
}
bool ChunkHidingStream::isExhausted()
{
    return source->isExhausted();
}
juce::int64 ChunkHidingStream::getPosition()
{
    return source->getPosition();
}
bool ChunkHidingStream::setPosition (juce::int64 newPosition)
{
    return source->setPosition (newPosition);
}

int ChunkHidingStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto start = source->getPosition();
    const auto numRead = source->read (destBuffer, maxBytesToRead);
    auto* bytes = static_cast<char*> (destBuffer);

    // The positions ascend: only those from just before the bytes read can touch them.
    for (auto position = std::lower_bound (hidden.begin(), hidden.end(), start - 3);
         position != hidden.end() && *position < start + numRead; ++position)
        for (int i = 0; i < 4; ++i)
            if (const auto offset = *position + i - start; offset >= 0 && offset < numRead)
                bytes[offset] = "JUNK"[i];

    return numRead;
}
