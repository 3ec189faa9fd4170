#include "ReverbModulation.h"

#include "RenderThreads.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float floatTwoPi = 6.2831855f;
    constexpr int numLines = ModulationKey::numLines;
    constexpr int chunkSamples = ModulationChunk::chunkSamples;

    /** The first count samples of chunk from the phases the chunk starts at, each line on a render
        thread of its own: a line's phases follow one from the other, the lines' do not. */
    void compute (ModulationChunk& chunk,
                  const std::array<float, numLines>& phases,
                  float phaseIncrement,
                  float depth,
                  int count,
                  RenderThreads& threads)
    {
        // Past count a tile keeps what an earlier use of the chunk left, or zeros: finite offsets,
        // which the kernels read past a render's end and never use.
        threads.run (numLines,
                     [&] (int line)
                     {
                         float phase = phases[(size_t) line];

                         // The phases first, then their sines: calls that wait for no other.
                         for (int t = 0; t < count; ++t)
                         {
                             chunk.offsets[ModulationChunk::indexOf (line, t)] = phase;
                             const float advanced = phase + phaseIncrement;
                             phase = advanced > floatTwoPi ? advanced - floatTwoPi : advanced;
                         }

                         chunk.endPhases[(size_t) line] = phase;

                         for (int t = 0; t < count; ++t)
                         {
                             float& offset = chunk.offsets[ModulationChunk::indexOf (line, t)];
                             offset = depth * std::sin (offset);
                         }
                     });
    }
} // namespace

bool ModulationKey::operator== (const ModulationKey& other) const
{
    return phaseIncrement == other.phaseIncrement && depth == other.depth && startPhases == other.startPhases;
}

ModulationChunk::ModulationChunk() : offsets ((size_t) numLines * chunkSamples) {}

ModulationCache& ModulationCache::shared()
{
    static ModulationCache cache (16);
    return cache;
}

ModulationCache::ModulationCache (int maxChunksToKeep) : maxChunks (maxChunksToKeep) {}

ModulationCache::Chunks ModulationCache::find (const ModulationKey& key) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return key == keptKey ? kept : Chunks();
}

void ModulationCache::offer (const ModulationKey& key, Chunks chunks)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (key == keptKey && kept.size() >= chunks.size())
            return;

        keptKey = key;
        std::swap (kept, chunks);
    }

    // The chunks replaced, if no render holds them any more, are freed here, outside the lock.
}

LineModulation::LineModulation (const ModulationKey& modulationKey,
                                int numSamplesToCover,
                                ModulationCache& modulationCache,
                                RenderThreads& renderThreads)
    : key (modulationKey)
    , numSamples (numSamplesToCover)
    , cache (modulationCache)
    , threads (renderThreads)
    , cacheable (cache.find (key))
    , numFound (cacheable.size())
    , ready ((size_t) ((numSamples + chunkSamples - 1) / chunkSamples), nullptr)
{
    for (size_t chunk = 0; chunk < std::min (numFound, ready.size()); ++chunk)
        ready[chunk] = cacheable[chunk].get();
}

LineModulation::~LineModulation()
{
    if (cacheable.size() > numFound)
        cache.offer (key, std::move (cacheable));
}

void LineModulation::prepare (int chunk)
{
    const auto phases = chunk == 0 ? key.startPhases : ready[(size_t) chunk - 1]->endPhases;

    if (chunk < cache.getMaxChunks())
    {
        // Chunks come in order, so this one follows the last one kept.
        auto computed = std::make_shared<ModulationChunk>();
        compute (*computed, phases, key.phaseIncrement, key.depth, chunkSamples, threads);
        ready[(size_t) chunk] = computed.get();
        cacheable.push_back (std::move (computed));
        return;
    }

    auto& turn = turns[(size_t) chunk % turns.size()];

    if (turn == nullptr)
        turn = std::make_unique<ModulationChunk>();

    compute (*turn, phases, key.phaseIncrement, key.depth, std::min (chunkSamples, numSamples - chunk * chunkSamples),
             threads);
    ready[(size_t) chunk] = turn.get();
}
