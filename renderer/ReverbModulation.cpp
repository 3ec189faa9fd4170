#include "ReverbModulation.h"

#include "RenderThreads.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float floatTwoPi = juce::MathConstants<float>::twoPi;
    constexpr int numLines = ModulationKey::numLines;
    constexpr int chunkSamples = ModulationChunk::chunkSamples;
}  // namespace

bool ModulationKey::operator== (const ModulationKey& other) const
{
    return phaseIncrement == other.phaseIncrement && depth == other.depth && startPhases == other.startPhases;
}

ModulationChunk::ModulationChunk()
    : offsets ((size_t) numLines * chunkSamples)
{
}

ModulationCache& ModulationCache::shared()
{
    static ModulationCache cache (16);
    return cache;
}

ModulationCache::ModulationCache (int maxChunksToKeep)
    : maxChunks (maxChunksToKeep)
{
}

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

LineModulation::LineModulation (const ModulationKey& modulationKey, int numSamplesToCover,
                                ModulationCache& modulationCache, RenderThreads& renderThreads)
    : key (modulationKey),
      numSamples (numSamplesToCover),
      numChunks ((numSamples + chunkSamples - 1) / chunkSamples),
      cache (modulationCache),
      threads (renderThreads),
      cacheable (cache.find (key)),
      numFound ((int) cacheable.size()),
      computed ((size_t) numChunks, nullptr),
      units (std::make_unique<std::atomic<int>[]> ((size_t) (numChunks * numLines))),
      nextPhases (numFound == 0 ? key.startPhases : cacheable.back()->endPhases)
{
    // The memory of every chunk to compute is taken before any thread writes into it.
    for (int chunk = numFound; chunk < numChunks; ++chunk)
    {
        if (chunk < cache.getMaxChunks())
        {
            auto own = std::make_shared<ModulationChunk>();
            computed[(size_t) chunk] = own.get();
            cacheable.push_back (std::move (own));
            continue;
        }

        auto& turn = turns[(size_t) ((chunk - cache.getMaxChunks()) % numTurns)];

        if (turn == nullptr)
            turn = std::make_unique<ModulationChunk>();

        computed[(size_t) chunk] = turn.get();
    }
}

void LineModulation::forEachChunk (const std::function<void (int, const ModulationChunk&)>& use)
{
    if (numFound >= numChunks)
    {
        for (int chunk = 0; chunk < numChunks; ++chunk)
            use (chunk, *cacheable[(size_t) chunk]);

        return;
    }

    // Whoever reaches a line's offsets of a chunk first computes them. The thread that uses the
    // chunks starts first and waits only for offsets being computed, so the render ends even on
    // one thread.
    threads.run (1 + numLines, [&] (int task) { task == 0 ? useAll (use) : computeAhead (task - 1); });

    if ((int) cacheable.size() > numFound)
        cache.offer (key, std::move (cacheable));
}

void LineModulation::useAll (const std::function<void (int, const ModulationChunk&)>& use)
{
    for (int chunk = 0; chunk < numChunks; ++chunk)
    {
        if (chunk < numFound)
        {
            use (chunk, *cacheable[(size_t) chunk]);
            continue;
        }

        for (int line = 0; line < numLines; ++line)
            tryToCompute (chunk, line);

        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock,
                          [&]
                          {
                              for (int line = 0; line < numLines; ++line)
                                  if (unit (chunk, line) != done)
                                      return false;

                              return true;
                          });
        }

        use (chunk, *computed[(size_t) chunk]);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            numUsed = chunk + 1;
        }

        changed.notify_all();
    }
}

void LineModulation::computeAhead (int line)
{
    for (int chunk = numFound; chunk < numChunks; ++chunk)
    {
        {
            // A turn is free once the chunk that had it before has been used.
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return chunk < cache.getMaxChunks() + numTurns || numUsed > chunk - numTurns; });
        }

        if (! tryToCompute (chunk, line))
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return unit (chunk, line) == done; });
        }
    }
}

bool LineModulation::tryToCompute (int chunk, int line)
{
    int expected = waiting;

    if (! unit (chunk, line).compare_exchange_strong (expected, claimed))
        return false;

    // A chunk kept for later renders is computed whole. Past count a turn keeps what an earlier
    // chunk left, or zeros: finite offsets, which the kernels read past a render's end and never use.
    const int count = chunk < cache.getMaxChunks() ? chunkSamples
                                                   : std::min (chunkSamples, numSamples - chunk * chunkSamples);
    auto& memory = *computed[(size_t) chunk];
    float phase = nextPhases[(size_t) line];

    // The phases first, then their sines: calls that wait for no other.
    for (int t = 0; t < count; ++t)
    {
        memory.offsets[ModulationChunk::indexOf (line, t)] = phase;
        const float advanced = phase + key.phaseIncrement;
        phase = advanced > floatTwoPi ? advanced - floatTwoPi : advanced;
    }

    memory.endPhases[(size_t) line] = phase;
    nextPhases[(size_t) line] = phase;

    for (int t = 0; t < count; ++t)
    {
        float& offset = memory.offsets[ModulationChunk::indexOf (line, t)];
        offset = key.depth * std::sin (offset);
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        unit (chunk, line) = done;
    }

    changed.notify_all();
    return true;
}
