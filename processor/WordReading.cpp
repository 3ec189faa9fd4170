#include "WordReading.h"

#include "SampleCounts.h"
#include "StreamDecodingReader.h"

juce::AudioBuffer<float> readWord (juce::AudioFormatReader& reader)
{
    constexpr int blockFrames = 65536;
    const auto limit = juce::jlimit ((juce::int64) 0, (juce::int64) toSampleCount (reader.sampleRate * 600.0),
                                     reader.lengthInSamples);

    // A decoder's length is a claim until its stream has been read, so its word grows with what
    // it gives (doubling: the copies stay linear); any other reader's length is already cut to
    // what its file holds. Allocated cleared: a sample that no read wrote is silence, never what
    // the memory held before.
    const auto lengthIsAClaim = dynamic_cast<StreamDecodingReader*> (&reader) != nullptr;
    juce::AudioBuffer<float> word;
    word.setSize (2, (int) (lengthIsAClaim ? juce::jmin (limit, (juce::int64) blockFrames) : limit), false, true);
    auto numRead = 0;

    while (numRead < juce::jmin (limit, reader.lengthInSamples))
    {
        const auto wanted = (int) juce::jmin ((juce::int64) blockFrames,
                                              juce::jmin (limit, reader.lengthInSamples) - numRead);

        if (numRead + wanted > word.getNumSamples())
            word.setSize (2, (int) juce::jmin (limit, 2 * (juce::int64) word.getNumSamples()), true, true);

        // Reading both of the reader's channels into two puts a mono file on both and never
        // touches the channels after the second.
        if (! reader.read (&word, numRead, wanted, numRead, true, true))
            return {};

        // A read that ran past the real end: the reader lowered its length to it.
        const auto held = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted, reader.lengthInSamples - numRead);
        numRead += held;

        if (held < wanted)
            break;
    }

    word.setSize (2, numRead, true);
    return word;
}
