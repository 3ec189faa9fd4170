// Timings of the riser render and of the word-source analysis, the two pieces of work that run
// synchronously on the message thread. Run by hand on a Release build; never a timed test.
//
//   taskset -c 2 ./caldervane_renderer_bench                     every case, in ms
//   ./caldervane_renderer_bench --benchmark_filter='default|10s'  a subset

#include "RiserRender.h"
#include "WordAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
    constexpr double benchRate = 48000.0;

    /** A voiced word: three harmonics of 180 Hz under a seeded noise layer, with a 20 ms attack
        and a linear decay over its second half. The same samples for the same length. */
    juce::AudioBuffer<float> makeWord (double seconds, double sampleRate)
    {
        const auto n = (int) (seconds * sampleRate);
        const auto twoPi = juce::MathConstants<float>::twoPi;
        const auto attack = (float) (sampleRate * 0.02);
        juce::AudioBuffer<float> word (2, n);
        juce::Random random (1234);

        for (int i = 0; i < n; ++i)
        {
            const float t = (float) i / (float) sampleRate;
            const float position = (float) i / (float) n;
            const float decay = position < 0.5f ? 1.0f : 2.0f * (1.0f - position);
            const float envelope = std::min (1.0f, (float) i / attack) * decay;
            const float voice = 0.5f * std::sin (twoPi * 180.0f * t)
                              + 0.25f * std::sin (twoPi * 360.0f * t)
                              + 0.12f * std::sin (twoPi * 540.0f * t);
            const float noise = random.nextFloat() * 0.2f - 0.1f;

            word.setSample (0, i, (voice + noise) * envelope);
            word.setSample (1, i, (voice * 0.9f - noise) * envelope);
        }

        return word;
    }

    /** Made on first use, outside every timed loop, and kept for the other cases. */
    const juce::AudioBuffer<float>& cachedWord (double seconds)
    {
        static std::map<double, juce::AudioBuffer<float>> words;
        auto found = words.find (seconds);

        if (found == words.end())
            found = words.emplace (seconds, makeWord (seconds, benchRate)).first;

        return found->second;
    }

    /** 600 s of stereo material at 48 kHz: a noise burst with a decaying tail every 0.4 s over a
        quiet floor, so that the onset search finds work everywhere. */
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

    std::string modeName (int mode)
    {
        return mode == 0 ? "REVERB" : "DELAY";
    }

    std::string wordName (double seconds)
    {
        return "word:" + juce::String (seconds).toStdString() + "s";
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

    void registerAnalysis (const char* name, bool onsets, bool peaks)
    {
        benchmark::RegisterBenchmark (name,
                                      [onsets, peaks] (benchmark::State& state)
                                      {
                                          const auto& source = longSource();

                                          for (auto _ : state)
                                          {
                                              if (onsets)
                                                  benchmark::DoNotOptimize (detectOnsets (source, benchRate));

                                              if (peaks)
                                                  benchmark::DoNotOptimize (overview (source, 700));
                                          }
                                      })
            ->Unit (benchmark::kMillisecond);
    }

    void registerCases()
    {
        // A freshly loaded 1.5 s word with every setting at its default.
        for (int mode : { 0, 1 })
        {
            RiserSettings settings;
            settings.mode = mode;
            registerRender ("default/" + modeName (mode) + "/" + wordName (1.5), settings, 1.5);
        }

        for (int mode : { 0, 1 })
        {
            for (int count : { 1, 8, 16 })
            {
                for (int character : { 0, 2, 1 })
                {
                    for (double wordSeconds : { 0.35, 1.5, 10.0 })
                    {
                        RiserSettings settings;
                        settings.mode = mode;
                        settings.count = count;
                        settings.character = character;
                        settings.includeWord = true;
                        settings.tone = 0.5f;
                        settings.drive = 0.3f;

                        registerRender ("render/" + modeName (mode) + "/count:" + std::to_string (count) + "/"
                                            + characterName (character) + "/" + wordName (wordSeconds),
                                        settings,
                                        wordSeconds);
                    }
                }
            }
        }

        // The longest build-up there is, 16 steps of a dotted 1/4 at 20 BPM (72 s), before a 10 s word.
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
            registerRender ("worst/" + modeName (mode) + "/20bpm-1/4d-x16/CHORUS/" + wordName (10.0), settings, 10.0);
        }

        // What a new 600 s word source costs: its onsets and its 700-point overview.
        registerAnalysis ("analysis/detectOnsets+overview700/600s", true, true);
        registerAnalysis ("analysis/detectOnsets/600s", true, false);
        registerAnalysis ("analysis/overview700/600s", false, true);
    }
}

int main (int argc, char** argv)
{
    registerCases();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
