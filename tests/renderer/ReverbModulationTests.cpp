#include <gtest/gtest.h>

#include "RenderThreads.h"
#include "ReverbModulation.h"
#include "ReverbNetwork.h"

#include <cmath>
#include <memory>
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

            if (phase > 6.2831855f)
                phase -= 6.2831855f;
        }

        return offsets;
    }

    /** Prepares every chunk of a modulation in turn and counts the offsets that differ from the
        plain rule's, each chunk checked while it is ready. */
    int mismatchesOverAllChunks (LineModulation& modulation, const ModulationKey& key, int numSamples)
    {
        std::vector<std::vector<float>> expected;

        for (int line = 0; line < ModulationKey::numLines; ++line)
            expected.push_back (plainOffsets (key, line, numSamples));

        int mismatches = 0;

        for (int chunk = 0; chunk < modulation.getNumChunks(); ++chunk)
        {
            if (! modulation.isReady (chunk))
                modulation.prepare (chunk);

            const auto& ready = modulation.get (chunk);

            for (int line = 0; line < ModulationKey::numLines; ++line)
                for (int t = 0; t < chunkSamples && chunk * chunkSamples + t < numSamples; ++t)
                    if (*ready.offsetsAt (line, t) != expected[(size_t) line][(size_t) (chunk * chunkSamples + t)])
                        ++mismatches;
        }

        return mismatches;
    }
} // namespace

TEST (LineModulation, OffsetsAreTheDepthTimesTheSineOfEachLinesPhase)
{
    RenderThreads threads (3);

    // 3.5 chunks through a cache that keeps 2: the last two chunks take turns in the render's own memory.
    for (double sampleRate : { 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        const auto key = keyAt (sampleRate);
        const int numSamples = chunkSamples * 3 + chunkSamples / 2;
        ModulationCache cache (2);

        {
            LineModulation first (key, numSamples, cache, threads);
            EXPECT_EQ (first.getNumChunks(), 4);
            EXPECT_FALSE (first.isReady (0));
            EXPECT_EQ (mismatchesOverAllChunks (first, key, numSamples), 0);
        }

        // The next render at the rate finds the chunks within the bound and computes the others again.
        LineModulation second (key, numSamples, cache, threads);
        EXPECT_TRUE (second.isReady (0));
        EXPECT_TRUE (second.isReady (1));
        EXPECT_FALSE (second.isReady (2));
        EXPECT_EQ (mismatchesOverAllChunks (second, key, numSamples), 0);
    }
}

TEST (ModulationCache, KeepsOneRateUpToItsBound)
{
    RenderThreads threads (1);
    ModulationCache cache (3);
    const auto key48 = keyAt (48000.0), key44 = keyAt (44100.0);
    EXPECT_TRUE (cache.find (key48).empty());

    const auto prepareAll = [] (LineModulation& modulation)
    {
        for (int chunk = 0; chunk < modulation.getNumChunks(); ++chunk)
            if (! modulation.isReady (chunk))
                modulation.prepare (chunk);
    };

    const auto render = [&] (const ModulationKey& key, int numChunks)
    {
        LineModulation modulation (key, numChunks * chunkSamples, cache, threads);
        prepareAll (modulation);
    };

    // A render that started before the cache held anything and ends after a longer one: the longer
    // run of chunks stays.
    auto overlapping = std::make_unique<LineModulation> (key48, 2 * chunkSamples, cache, threads);
    render (key48, 5);
    const auto kept = cache.find (key48);
    ASSERT_EQ (kept.size(), 3u);
    prepareAll (*overlapping);
    overlapping.reset();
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
