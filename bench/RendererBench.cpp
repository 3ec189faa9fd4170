// Timings of the riser render and of the word-source analysis, the two pieces of work that run
// synchronously on the message thread. Run by hand on a Release build; never a timed test.
//
//   taskset -c 2 ./caldervane_renderer_bench                     every case, in ms
//   ./caldervane_renderer_bench --benchmark_filter='default|10s'  a subset
//   ./caldervane_renderer_bench --benchmark_filter=ratio --benchmark_repetitions=3
//                                                                the fast and plain renders side by side
//
// After the run it prints the ratio table of the cases timed in both forms (the lowest time of each over
// the repetitions) and the peak memory of case e's fast render.

#include "PeakMemory.h"
#include "PlainRender.h"
#include "RiserRender.h"
#include "SettingsBuilders.h"
#include "WordAnalysis.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
    namespace Mode = RiserMode;
    namespace Grid = RiserGrid;
    namespace Character = RiserCharacter;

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
            const float voice = 0.5f * std::sin (twoPi * 180.0f * t) + 0.25f * std::sin (twoPi * 360.0f * t)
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

    std::string wordName (double seconds)
    {
        return "word:" + juce::String (seconds).toStdString() + "s";
    }

    using Render = juce::AudioBuffer<float> (*) (const juce::AudioBuffer<float>&, double, const RiserSettings&);

    // Wall-clock time: a render may share its work with the renderer's worker threads.
    void registerRender (const std::string& name, const RiserSettings& settings, double wordSeconds,
                         Render render = renderRiser, const std::function<void()>& beforeTiming = {})
    {
        benchmark::RegisterBenchmark (name.c_str(),
                                      [settings, wordSeconds, render, beforeTiming] (benchmark::State& state)
                                      {
                                          const auto& word = cachedWord (wordSeconds);

                                          if (beforeTiming)
                                              beforeTiming();

                                          for (auto _ : state)
                                              benchmark::DoNotOptimize (render (word, benchRate, settings));
                                      })
            ->Unit (benchmark::kMillisecond)
            ->UseRealTime();
    }

    //==============================================================================
    /** A render timed in its fast form and in the plain one-sample-at-a-time form of the same steps. */
    struct RatioCase
    {
        const char* label;
        const char* description;
        RiserSettings settings;
        double wordSeconds;
    };

    /** Settings with drive 0.3, tone 0.5 and the word included: every step of the render has work. */
    RiserSettings loadedSettings (int mode, int count, int grid, bool dotted, double bpm, int character)
    {
        using namespace testsettings;
        return toned (withTempo (riser (mode, character, true, count), bpm, grid, dotted));
    }

    const std::vector<RatioCase>& ratioCases()
    {
        static const std::vector<RatioCase> cases {
            { "a", "1.5 s word, defaults, REVERB",
              loadedSettings (Mode::reverb, 8, Grid::sixteenth, false, 140.0, Character::classic), 1.5 },
            { "b", "1.5 s word, defaults, DELAY",
              loadedSettings (Mode::delay, 8, Grid::sixteenth, false, 140.0, Character::classic), 1.5 },
            { "c", "10 s word, 16 x 1/16 at 140 BPM, CHORUS, REVERB",
              loadedSettings (Mode::reverb, 16, Grid::sixteenth, false, 140.0, Character::chorus), 10.0 },
            { "d", "10 s word, 16 x 1/16 at 140 BPM, CHORUS, DELAY",
              loadedSettings (Mode::delay, 16, Grid::sixteenth, false, 140.0, Character::chorus), 10.0 },
            { "e", "10 s word, 16 x 1/4 dotted at 20 BPM, CHORUS, REVERB",
              loadedSettings (Mode::reverb, 16, Grid::quarter, true, 20.0, Character::chorus), 10.0 },
            { "f", "10 s word, 16 x 1/4 dotted at 20 BPM, CHORUS, DELAY",
              loadedSettings (Mode::delay, 16, Grid::quarter, true, 20.0, Character::chorus), 10.0 },
        };

        return cases;
    }

    // The case whose fast render's peak memory is reported: the longest build-up in REVERB mode.
    constexpr const char* peakMemoryCase = "e";

    std::string ratioName (const RatioCase& ratioCase, const char* form)
    {
        return std::string ("ratio/") + ratioCase.label + "/" + form;
    }

    /** The peak memory of one fast render, measured once, before its timing starts. */
    struct PeakMemory
    {
        bool measured = false;
        std::optional<std::int64_t> bytes;
    };

    PeakMemory peakMemory;

    void registerRatioCases()
    {
        for (const auto& ratioCase : ratioCases())
        {
            const auto measurePeak = [ratioCase]
            {
                if (peakMemory.measured)
                    return;

                const auto& word = cachedWord (ratioCase.wordSeconds);
                peakMemory.bytes = memorycheck::peakBytesDuring (
                    [&] { benchmark::DoNotOptimize (renderRiser (word, benchRate, ratioCase.settings)); });
                peakMemory.measured = true;
            };

            const bool reportsPeak = std::string (ratioCase.label) == peakMemoryCase;
            registerRender (ratioName (ratioCase, "fast"), ratioCase.settings, ratioCase.wordSeconds, renderRiser,
                            reportsPeak ? std::function<void()> (measurePeak) : std::function<void()>());
            registerRender (ratioName (ratioCase, "plain"), ratioCase.settings, ratioCase.wordSeconds,
                            plain::renderRiser);
        }
    }

    /** The console's report, and the lowest wall-clock time per call of every benchmark, in ms. */
    class RecordingReporter : public benchmark::ConsoleReporter
    {
    public:
        RecordingReporter()
            : ConsoleReporter (isatty (STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
        {
        }

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                    continue;

                const double ms = run.real_accumulated_time * 1000.0 / (double) run.iterations;
                const auto& name = run.run_name.function_name;
                const auto found = lowestMs.find (name);

                if (found == lowestMs.end() || ms < found->second)
                    lowestMs[name] = ms;
            }
        }

        std::map<std::string, double> lowestMs;
    };

    void printRatioTable (const std::map<std::string, double>& lowestMs)
    {
        bool headed = false;

        for (const auto& ratioCase : ratioCases())
        {
            const auto fast = lowestMs.find (ratioName (ratioCase, "fast"));
            const auto plain = lowestMs.find (ratioName (ratioCase, "plain"));

            if (fast == lowestMs.end() || plain == lowestMs.end())
                continue;

            if (! headed)
            {
                std::printf ("\nFast and plain renders at 48 kHz, drive 0.3, tone 0.5, word included "
                             "(lowest wall-clock ms per render):\n");
                std::printf ("%-4s %-52s %10s %10s %11s\n", "case", "render", "fast ms", "plain ms", "fast/plain");
                headed = true;
            }

            std::printf ("%-4s %-52s %10.2f %10.2f %11.3f\n", ratioCase.label, ratioCase.description, fast->second,
                         plain->second, fast->second / plain->second);
        }

        if (peakMemory.measured && peakMemory.bytes)
            std::printf ("\nPeak memory of case %s (fast render): %.1f MB above the resident size before it\n",
                         peakMemoryCase, (double) *peakMemory.bytes / (1024.0 * 1024.0));
        else if (peakMemory.measured)
            std::printf ("\nPeak memory of case %s (fast render): not measured, the peak could not be reset\n",
                         peakMemoryCase);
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
        for (int mode : { Mode::reverb, Mode::delay })
        {
            RiserSettings settings;
            settings.mode = mode;
            registerRender (std::string ("default/") + modeName (mode) + "/" + wordName (1.5), settings, 1.5);
        }

        for (int mode : { Mode::reverb, Mode::delay })
        {
            for (int count : { 1, 8, 16 })
            {
                for (int character : { Character::classic, Character::chorus, Character::phone })
                {
                    for (double wordSeconds : { 0.35, 1.5, 10.0 })
                    {
                        registerRender (std::string ("render/") + modeName (mode) + "/count:" + std::to_string (count)
                                            + "/" + characterName (character) + "/" + wordName (wordSeconds),
                                        loadedSettings (mode, count, Grid::sixteenth, false, 140.0, character),
                                        wordSeconds);
                    }
                }
            }
        }

        registerRatioCases();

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

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printRatioTable (reporter.lowestMs);
    benchmark::Shutdown();
    return 0;
}
