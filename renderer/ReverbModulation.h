#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RenderThreads;

/** What the reverb lines' modulation depends on: the phase step, the depth and where the phases
    start. A freshly prepared network takes all three from the sample rate alone. */
struct ModulationKey
{
    static constexpr int numLines = 8;

    float phaseIncrement = 0.0f;                 // radians per sample
    float depth = 0.0f;                          // samples
    std::array<float, numLines> startPhases {};  // radians

    bool operator== (const ModulationKey& other) const;
};

/** The read offsets depth x sin (phase) of the eight lines over chunkSamples consecutive samples,
    and the phases that the sample after them starts from. The offsets lie in tiles of tileSamples
    samples, line after line within a tile, so that a run over a tile reads one stretch of memory. */
struct ModulationChunk
{
    static constexpr int chunkSamples = 32768;
    static constexpr int tileSamples = 128;

    ModulationChunk();

    std::vector<float> offsets;
    std::array<float, ModulationKey::numLines> endPhases {};

    /** Where the line's offsets run from sample (a sample of the chunk) to the end of its tile. */
    static size_t indexOf (int line, int sample)
    {
        return (size_t) ((sample / tileSamples * ModulationKey::numLines + line) * tileSamples + sample % tileSamples);
    }

    const float* offsetsAt (int line, int sample) const { return offsets.data() + indexOf (line, sample); }
};

/** The modulation of the latest key that a render computed, chunk after chunk from the first
    sample, shared by the renders that follow: the sines cost more than the rest of the network.
    Bounded to maxChunks chunks; another key replaces what is kept. Safe from several threads. */
class ModulationCache
{
public:
    using Chunks = std::vector<std::shared_ptr<const ModulationChunk>>;

    /** The process's cache: 16 chunks of 1 MiB, 524288 samples (10.9 s at 48 kHz). */
    static ModulationCache& shared();

    explicit ModulationCache (int maxChunksToKeep);

    int getMaxChunks() const { return maxChunks; }

    /** The chunks kept for this key from the first sample on; none for another key. */
    Chunks find (const ModulationKey& key) const;

    /** Keeps these chunks for this key unless as many or more are already kept for it. */
    void offer (const ModulationKey& key, Chunks chunks);

private:
    const int maxChunks;
    mutable std::mutex mutex;
    ModulationKey keptKey;
    Chunks kept;
};

/** One render's modulation over numSamples: the cached chunks where there are any, the others
    computed on the render threads ahead of their use. Chunks within the cache's bound are offered
    to it when the render ends; past it, a few chunks of the render's own take turns, so a render of
    any length holds at most the cache's bound and those chunks more. */
class LineModulation
{
public:
    LineModulation (const ModulationKey& key, int numSamples, ModulationCache& cache, RenderThreads& threads);

    int getNumChunks() const { return numChunks; }

    /** Calls use (chunk, modulation) for every chunk in order, on the calling thread or a render
        thread, each as soon as its modulation is there, and returns when all calls have returned;
        then offers the chunks computed within the cache's bound to the cache. Once per render. */
    void forEachChunk (const std::function<void (int, const ModulationChunk&)>& use);

private:
    // Chunks past the cache's bound that a render keeps at once: the one in use and those ahead.
    static constexpr int numTurns = 3;

    // A chunk's offsets of one line are a unit of work: waiting, being computed, or there.
    enum UnitState
    {
        waiting,
        claimed,
        done
    };

    std::atomic<int>& unit (int chunk, int line) { return units[(size_t) (chunk * ModulationKey::numLines + line)]; }
    bool tryToCompute (int chunk, int line);
    void useAll (const std::function<void (int, const ModulationChunk&)>& use);
    void computeAhead (int line);

    const ModulationKey key;
    const int numSamples;
    const int numChunks;
    ModulationCache& cache;
    RenderThreads& threads;
    ModulationCache::Chunks cacheable;
    const int numFound;
    std::array<std::unique_ptr<ModulationChunk>, numTurns> turns;
    std::vector<ModulationChunk*> computed;  // where each chunk not found is computed
    std::unique_ptr<std::atomic<int>[]> units;
    std::array<float, ModulationKey::numLines> nextPhases {};
    std::mutex mutex;
    std::condition_variable changed;
    int numUsed = 0;  // guarded by mutex
};
