// Timings of the riser render and of the word-source analysis, the two pieces of work that run
// synchronously on the message thread. Run by hand (Release build); never a timed test.

#include "RiserRender.h"
#include "WordAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace
{
    constexpr double benchRate = 48000.0;

    /** A voiced word: a few harmonics of 180 Hz under a seeded noise layer, with a 20 ms attack
        and a decay over the second half. Deterministic for a given length. */
    juce::AudioBuffer<float> makeWord (double seconds, double sampleRate)
    {
        const auto n = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> word (2, n);
        juce::Random random (1234);
        const auto attack = (float) (sampleRate * 0.02);

        for (int i = 0; i < n; ++i)
        {
            const float t = (float) i / (float) sampleRate;
            const float position = (float) i / (float) n;
            const float envelope = std::min (1.0f, (float) i / attack) * (position < 0.5f ? 1.0f : 2.0f * (1.0f - position));
            const float voice = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 180.0f * t)
                              + 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 360.0f * t)
                              + 0.12f * std::sin (2.0f * juce::MathConstants<float>::pi * 540.0f * t);
            const float noise = random.nextFloat() * 0.2f - 0.1f;

            word.setSample (0, i, (voice + noise) * envelope);
            word.setSample (1, i, (voice * 0.9f - noise) * envelope);
        }

        return word;
    }

    /** Made once per length, outside every timed loop. */
    const juce::AudioBuffer<float>& cachedWord (double seconds)
    {
        static std::map<double, juce::AudioBuffer<float>> words;
        auto found = words.find (seconds);

        if (found == words.end())
            found = words.emplace (seconds, makeWord (seconds, benchRate)).first;

        return found->second;
    }

    /** 600 s of stereo material at 48 kHz: a short noise burst with a decaying tail every
        0.4 s over a quiet floor, so the onset search has real work on every stretch. */
    const juce::AudioBuffer<float>& longSource()
    {
        static const auto source = []
        {
            const auto n = (int) (600.0 * benchRate);
            const auto period = (int) (0.4 * benchRate);
            juce::AudioBuffer<float> buffer (2, n);
            juce::Random random (99);

            for (int i = 0; i < n; ++i)
            {
                const float sinceBurst = (float) (i % period) / (float) benchRate;
                const float level = 0.002f + 0.6f * std::exp (-sinceBurst * 18.0f);
                const float noise = random.nextFloat() * 2.0f - 1.0f;

                buffer.setSample (0, i, noise * level);
                buffer.setSample (1, i, -noise * level * 0.8f);
            }

            return buffer;
        }();

        return source;
    }

    const char* modeName (int mode)
    {
        return mode == 0 ? "REVERB" : "DELAY";
    }

    void registerRender (const std::string& name, const RiserSettings& settings, double wordSeconds)
    {
        benchmark::RegisterBenchmark (name.c_str(),
                                      [settings, wordSeconds] (benchmark::State& state)
                                      {
                                          const auto& word = cachedWord (wordSeconds);

                                          for (auto _ : state)
                                              benchmark::DoNotOptimize (renderRiser (word, benchRate, settings));
                                      })
            ->Unit (benchmark::kMillisecond);
    }

    void registerRenderCases()
    {
        // The default settings, as a freshly loaded word renders them.
        for (int mode : { 0, 1 })
        {
            RiserSettings settings;
            settings.mode = mode;
            registerRender (std::string ("default/") + modeName (mode) + "/word:1.5s", settings, 1.5);
        }

        for (int mode : { 0, 1 })
            for (int count : { 1, 8, 16 })
                for (int character : { 0, 2, 1 })
                    for (double wordSeconds : { 0.35, 1.5, 10.0 })
                    {
                        RiserSettings settings;
                        settings.mode = mode;
                        settings.count = count;
                        settings.character = character;
                        settings.includeWord = true;
                        settings.tone = 0.5f;
                        settings.drive = 0.3f;

                        registerRender (std::string ("render/") + modeName (mode) + "/count:" + std::to_string (count)
                                            + "/" + characterName (character) + "/word:" + juce::String (wordSeconds).toStdString()
                                            + "s",
                                        settings, wordSeconds);
                    }

        // The longest build-up there is: 20 BPM, 1/4 dotted, 16 steps (72 s) before a 10 s word.
        for (int mode : { 0, 1 })
        {
            RiserSettings settings;
            settings.mode = mode;
            settings.count = 16;
            settings.grid = 0;
            settings.dotted = true;
            settings.bpm = 20.0;
            settings.character = 2;
            settings.includeWord = true;
            settings.tone = 0.5f;
            settings.drive = 0.3f;
            registerRender (std::string ("worst/") + modeName (mode) + "/20bpm-1/4d-x16/CHORUS/word:10s", settings, 10.0);
        }
    }

    void registerAnalysisCases()
    {
        benchmark::RegisterBenchmark ("analysis/detectOnsets+overview700/600s",
                                      [] (benchmark::State& state)
                                      {
                                          const auto& source = longSource();

                                          for (auto _ : state)
                                          {
                                              benchmark::DoNotOptimize (detectOnsets (source, benchRate));
                                              benchmark::DoNotOptimize (overview (source, 700));
                                          }
                                      })
            ->Unit (benchmark::kMillisecond);

        benchmark::RegisterBenchmark ("analysis/detectOnsets/600s",
                                      [] (benchmark::State& state)
                                      {
                                          const auto& source = longSource();

                                          for (auto _ : state)
                                              benchmark::DoNotOptimize (detectOnsets (source, benchRate));
                                      })
            ->Unit (benchmark::kMillisecond);

        benchmark::RegisterBenchmark ("analysis/overview700/600s",
                                      [] (benchmark::State& state)
                                      {
                                          const auto& source = longSource();

                                          for (auto _ : state)
                                              benchmark::DoNotOptimize (overview (source, 700));
                                      })
            ->Unit (benchmark::kMillisecond);
    }
}

int main (int argc, char** argv)
{
    registerRenderCases();
    registerAnalysisCases();

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
