#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class RenderThreads;

/** What the reverb lines' modulation depends on: the phase step, the depth and where the phases
    start. A freshly prepared network takes all three from the sample rate alone. */
struct ModulationKey
{
    static constexpr int numLines = 8;

    float phaseIncrement = 0.0f;                // radians per sample
    float depth = 0.0f;                         // samples
    std::array<float, numLines> startPhases {}; // radians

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

/** One render's modulation: the cached chunks where there are any, the others computed on the
    render threads as the render reaches them. Chunks within the cache's bound are offered to it
    when the render ends; past it, two chunks take turns, so a render of any length holds at most
    the cache's bound and two chunks more. */
class LineModulation
{
public:
    LineModulation (const ModulationKey& key, int numSamples, ModulationCache& cache, RenderThreads& threads);
    ~LineModulation();

    int getNumChunks() const { return (int) ready.size(); }

    bool isReady (int chunk) const { return ready[(size_t) chunk] != nullptr; }

    /** Computes chunk (chunk - 1 must be ready), spreading its sines over the render threads. */
    void prepare (int chunk);

    /** A ready chunk. Past the cache's bound it holds only until chunk + 2 is prepared. */
    const ModulationChunk& get (int chunk) const { return *ready[(size_t) chunk]; }

private:
    const ModulationKey key;
    const int numSamples;
    ModulationCache& cache;
    RenderThreads& threads;
    ModulationCache::Chunks cacheable;
    size_t numFound = 0;
    std::array<std::unique_ptr<ModulationChunk>, 2> turns;
    std::vector<const ModulationChunk*> ready;
};
