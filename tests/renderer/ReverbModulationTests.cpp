#include <gtest/gtest.h>

#include "RenderThreads.h"
#include "ReverbModulation.h"
#include "ReverbNetwork.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr int chunkSamples = ModulationChunk::chunkSamples;

    /** What a network freshly prepared at this rate modulates its lines with. */
    ModulationKey keyAt (double sampleRate)
    {
        ReverbNetwork network;
        network.prepare (sampleRate, 1.0, 0.6f, 6250.0f);

        ModulationKey key;
        key.phaseIncrement = network.phaseIncrement;
        key.depth = network.depth;
        key.startPhases = network.phases;
        return key;
    }

    /** The offsets of one line, sample after sample, as the network's plain rule makes them. */
    std::vector<float> plainOffsets (const ModulationKey& key, int line, int numSamples)
    {
        std::vector<float> offsets;
        float phase = key.startPhases[(size_t) line];

        for (int n = 0; n < numSamples; ++n)
        {
            offsets.push_back (key.depth * std::sin (phase));
            phase += key.phaseIncrement;

            if (phase > juce::MathConstants<float>::twoPi)
                phase -= juce::MathConstants<float>::twoPi;
        }

        return offsets;
    }

    struct Use
    {
        int chunksInOrder = 0;  // calls that came with the chunk after the one before
        int mismatches = 0;     // offsets that differ from the plain rule's
    };

    /** A render's use of its modulation, each chunk checked against the plain rule while it is in use. */
    Use useAndCheck (LineModulation& modulation, const ModulationKey& key, int numSamples)
    {
        std::vector<std::vector<float>> expected;

        for (int line = 0; line < ModulationKey::numLines; ++line)
            expected.push_back (plainOffsets (key, line, numSamples));

        Use use;

        modulation.forEachChunk (
            [&] (int chunk, const ModulationChunk& offsets)
            {
                use.chunksInOrder += chunk == use.chunksInOrder ? 1 : 0;

                for (int line = 0; line < ModulationKey::numLines; ++line)
                    for (int t = 0; t < chunkSamples && chunk * chunkSamples + t < numSamples; ++t)
                        if (*offsets.offsetsAt (line, t)
                            != expected[(size_t) line][(size_t) (chunk * chunkSamples + t)])
                            ++use.mismatches;
            });

        return use;
    }
}  // namespace

TEST (LineModulation, OffsetsAreTheDepthTimesTheSineOfEachLinesPhase)
{
    // 5.5 chunks through a cache that keeps 2: the others take turns in the render's own memory. On
    // one thread the user computes everything itself; with workers they compute ahead of it.
    for (int numWorkers : { 0, 3 })
    {
        RenderThreads threads (numWorkers);

        for (double sampleRate : { 8000.0, 48000.0 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << numWorkers << " workers");
            const auto key = keyAt (sampleRate);
            const int numSamples = chunkSamples * 5 + chunkSamples / 2;
            ModulationCache cache (2);

            LineModulation first (key, numSamples, cache, threads);
            ASSERT_EQ (first.getNumChunks(), 6);
            const auto firstUse = useAndCheck (first, key, numSamples);
            EXPECT_EQ (firstUse.chunksInOrder, 6);
            EXPECT_EQ (firstUse.mismatches, 0);
            EXPECT_EQ (cache.find (key).size(), 2u);

            // The next render at the rate takes the chunks within the bound and computes the others again.
            LineModulation second (key, numSamples, cache, threads);
            const auto secondUse = useAndCheck (second, key, numSamples);
            EXPECT_EQ (secondUse.chunksInOrder, 6);
            EXPECT_EQ (secondUse.mismatches, 0);
        }
    }
}

TEST (ModulationCache, KeepsOneRateUpToItsBound)
{
    RenderThreads threads (2);
    ModulationCache cache (3);
    const auto key48 = keyAt (48000.0), key44 = keyAt (44100.0);
    EXPECT_TRUE (cache.find (key48).empty());

    const auto render = [&] (const ModulationKey& key, int numChunks)
    {
        LineModulation modulation (key, numChunks * chunkSamples, cache, threads);
        modulation.forEachChunk ([] (int, const ModulationChunk&) {});
    };

    // A render that started before the cache held anything and ends after a longer one: the longer
    // run of chunks stays.
    ModulationCache::Chunks kept;
    LineModulation overlapping (key48, 2 * chunkSamples, cache, threads);
    overlapping.forEachChunk (
        [&] (int chunk, const ModulationChunk&)
        {
            if (chunk == 0)
            {
                render (key48, 5);
                kept = cache.find (key48);
            }
        });

    ASSERT_EQ (kept.size(), 3u);
    EXPECT_EQ (cache.find (key48), kept);

    // Renders that find chunks and compute more past the bound add none.
    render (key48, 4);
    EXPECT_EQ (cache.find (key48), kept);

    // Another rate replaces the chunks; the first rate is computed afresh when it comes back.
    render (key44, 2);
    EXPECT_TRUE (cache.find (key48).empty());
    EXPECT_EQ (cache.find (key44).size(), 2u);

    render (key48, 1);
    EXPECT_TRUE (cache.find (key44).empty());
    ASSERT_EQ (cache.find (key48).size(), 1u);
    EXPECT_NE (cache.find (key48).front(), kept.front());
}
