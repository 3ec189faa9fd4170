#include "ReverbNetwork.h"

#include "RenderThreads.h"
#include "ReverbModulation.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float floatPi = juce::MathConstants<float>::pi;
    constexpr float floatTwoPi = juce::MathConstants<float>::twoPi;
    constexpr double lineMilliseconds[ReverbNetwork::numLines] = { 23.7, 31.1, 37.9, 43.3, 53.7, 61.3, 71.9, 83.1 };

    // Spare samples behind each line's nominal delay for the modulation to swing into.
    constexpr int modulationSpare = 96;

    /** What the lines' modulation of a freshly prepared network depends on. */
    ModulationKey modulationKeyOf (const ReverbNetwork& network)
    {
        ModulationKey key;
        key.phaseIncrement = network.phaseIncrement;
        key.depth = network.depth;
        key.startPhases = network.phases;
        return key;
    }

    ReverbLines linesOf (ReverbNetwork& network)
    {
        ReverbLines lines;

        for (size_t i = 0; i < (size_t) ReverbNetwork::numLines; ++i)
        {
            lines.memories[i] = network.lines[i].data();
            lines.sizes[i] = (int) network.lines[i].size();
            lines.lengths[i] = (float) network.lengths[i];
            lines.writePositions[i] = network.writePositions[i];
            lines.feedbackGains[i] = network.feedbackGains[i];
            lines.dampStates[i] = network.dampStates[i];
        }

        lines.dampCoefficient = network.dampCoefficient;

        // A read trails its write by the length less at most the depth, so adding the line's size
        // (the length and the spare samples) once leaves the spare samples less the depth, less a
        // rounding far below a sample while the lines are shorter than 2^17 samples.
        lines.lapsMayNotSuffice = ! (network.depth < (float) modulationSpare - 1.0f
                                     && *std::max_element (lines.sizes.begin(), lines.sizes.end()) < (1 << 17));
        return lines;
    }

    /** The mono sum of a stereo word followed by silence through a freshly prepared network, into
        numSamples of left and right, chunk by chunk of the lines' modulation, which the render
        threads compute ahead where the cache lacks it. The network is used up: its lines and
        diffusers move on, its positions, states and phases do not. */
    void runNetwork (ReverbNetwork& network, const juce::AudioBuffer<float>& word, float* left, float* right,
                     int numSamples)
    {
        static_assert (ModulationChunk::tileSamples == reverbBlockSamples, "a block's offsets lie in one tile");

        constexpr int chunkSamples = ModulationChunk::chunkSamples;
        LineModulation modulation (modulationKeyOf (network), numSamples, ModulationCache::shared(),
                                   RenderThreads::shared());
        auto lines = linesOf (network);
        const auto runBlock = reverbBlockKernel (currentInstructionSet());
        std::vector<float> diffused ((size_t) std::min (numSamples, chunkSamples));

        modulation.forEachChunk (
            [&] (int chunk, const ModulationChunk& offsets)
            {
                const int start = chunk * chunkSamples;
                const int count = std::min (chunkSamples, numSamples - start);
                const int inWord = std::clamp (word.getNumSamples() - start, 0, count);
                const auto* wordLeft = word.getReadPointer (0) + start;
                const auto* wordRight = word.getReadPointer (1) + start;

                for (int t = 0; t < inWord; ++t)
                    diffused[(size_t) t] = (wordLeft[t] + wordRight[t]) * 0.5f;

                std::fill (diffused.begin() + inWord, diffused.begin() + count, 0.0f);
                network.diffuserA.processBlock (diffused.data(), diffused.data(), count);
                network.diffuserB.processBlock (diffused.data(), diffused.data(), count);

                BlockOffsets blockOffsets;

                for (int begin = 0; begin < count; begin += reverbBlockSamples)
                {
                    for (int i = 0; i < ReverbNetwork::numLines; ++i)
                        blockOffsets.lines[(size_t) i] = offsets.offsetsAt (i, begin);

                    const int ahead = begin + 2 * reverbBlockSamples;
                    blockOffsets.upcoming = offsets.offsetsAt (0, ahead < count ? ahead : begin);

                    runBlock (lines, blockOffsets, diffused.data() + begin, left + start + begin, right + start + begin,
                              std::min (reverbBlockSamples, count - begin));
                }
            });
    }
}

void Allpass::setup (double sampleRate, double milliseconds, float newGain)
{
    buffer.assign ((size_t) std::max (2, (int) (sampleRate * milliseconds / 1000.0)), 0.0f);
    index = 0;
    gain = newGain;
}

void Allpass::processBlock (const float* input, float* output, int numSamples)
{
    // Within one pass over the buffer every slot is read once and then written, so the samples of a
    // pass do not depend on each other.
    const int size = (int) buffer.size();

    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, size - index);
        float* slots = buffer.data() + index;

        for (int t = 0; t < count; ++t)
        {
            const float b = slots[t];
            const float w = b * gain + input[done + t];
            slots[t] = w;
            output[done + t] = b - gain * w;
        }

        index = index + count == size ? 0 : index + count;
        done += count;
    }
}

void ReverbNetwork::prepare (double sampleRate, double rt60Seconds, float size, float dampingHz)
{
    const double rt60Samples = std::max (rt60Seconds, 0.01) * sampleRate;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        lengths[i] = std::max (48, (int) (lineMilliseconds[i] * ((double) size * 0.9 + 0.7) * sampleRate / 1000.0));
        lines[i].assign ((size_t) (lengths[i] + modulationSpare), 0.0f);
        writePositions[i] = 0;
        dampStates[i] = 0.0f;

        // Each line loses 60 dB in rt60Seconds.
        feedbackGains[i] = (float) std::pow (10.0, -3.0 * lengths[i] / rt60Samples);
        phases[i] = ((float) i * 0.125f * 2.0f) * floatPi;
    }

    dampCoefficient = std::exp ((dampingHz * -floatTwoPi) / (float) sampleRate);
    phaseIncrement = 1.9477875f / (float) sampleRate;  // 2 pi x 0.31 Hz
    depth = (float) (sampleRate * 0.0007);

    diffuserA.setup (sampleRate, 4.7, 0.62f);
    diffuserB.setup (sampleRate, 1.9, 0.55f);
}

void ReverbNetwork::processSample (float input, float& left, float& right)
{
    const float u = diffuserB.process (diffuserA.process (input));
    std::array<float, numLines> reads;
    float sum = 0.0f;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const auto& line = lines[i];
        const int size = (int) line.size();
        const float position = ((float) writePositions[i] - (float) lengths[i]) + depth * std::sin (phases[i]);
        const float r = wrappedReadPosition (position, (float) size);
        const int i0 = (int) r;
        const int i1 = i0 + 1 == size ? 0 : i0 + 1;
        reads[i] = (line[(size_t) i1] - line[(size_t) i0]) * (r - (float) i0) + line[(size_t) i0];

        phases[i] += phaseIncrement;

        if (phases[i] > floatTwoPi)
            phases[i] -= floatTwoPi;

        sum += reads[i];
    }

    // Householder reflection of order 8: each line is fed its own read minus a quarter of the sum.
    const float reflection = sum * 0.25f;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        dampStates[i] = ((reads[i] - reflection) * feedbackGains[i]) * (1.0f - dampCoefficient)
                        + dampCoefficient * dampStates[i];
        lines[i][(size_t) writePositions[i]] = dampStates[i] + u * ((i % 2) == 0 ? 0.5f : -0.5f);

        if (++writePositions[i] == (int) lines[i].size())
            writePositions[i] = 0;
    }

    left = (((reads[0] - reads[2]) + reads[4]) - reads[6]) * 0.5f;
    right = (((reads[1] - reads[3]) + reads[5]) - reads[7]) * 0.5f;
}

juce::AudioBuffer<float> renderReverb (const juce::AudioBuffer<float>& reversedWord, double sampleRate, int tailSamples,
                                       const RiserSettings& settings)
{
    const int wordLength = reversedWord.getNumSamples();
    const int length = tailSamples + wordLength;

    // Every sample of both channels is written by the network.
    juce::AudioBuffer<float> output (2, length);

    const double buildSeconds = stepSeconds (settings) * settings.count;
    const double size = std::min (buildSeconds * 0.35 + 0.3, 1.0);
    const double rt60Seconds = ((double) settings.swell * 1.3 + 0.35) * buildSeconds;
    const float dampingHz = settings.swell * 3500.0f + 4500.0f;

    ReverbNetwork network;
    network.prepare (sampleRate, rt60Seconds, (float) size, dampingHz);

    runNetwork (network, reversedWord, output.getWritePointer (0), output.getWritePointer (1), length);

    return output;
}
