#include "WholeFile.h"

bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    {
        auto stream = file.createOutputStream (32768);

        if (stream == nullptr)
            return false;

        // write() reports a failed or short write of what it hands to the disk. flush() drops that
        // result for the bytes left in its buffer: getStatus() then tells of a write or a sync that
        // failed outright, but not of a short write.
        if (! stream->write (bytes.getData(), bytes.getSize()))
            return false;

        stream->flush();

        if (stream->getStatus().failed())
            return false;
    }

    // Closed: a short last write that flush() passed over leaves the file shorter than the bytes.
    return file.getSize() == (juce::int64) bytes.getSize();
}
