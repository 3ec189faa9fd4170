#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** A stream that reads as its source, except that the chunk types at the given positions (in
    ascending order) read as "JUNK", a chunk that every reader skips. */
class ChunkHidingStream : public juce::InputStream
{
public:
    ChunkHidingStream (std::unique_ptr<juce::InputStream> source, std::vector<juce::int64> typePositions);

    /** The source, no longer this stream's to delete. */
    juce::InputStream* releaseSource();

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> hidden;
};
