#include "InstructionSets.h"
#include "RenderForms.h"
#include "RenderThreads.h"
#include "ReverbNetwork.h"
#include "RiserRender.h"
#include "SettingsBuilders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

using namespace testsettings;

TEST (RenderThreads, RunsEveryTaskOnceAndReturnsWhenAllHaveFinished)
{
    for (const auto numWorkers : { 0, 1, 3 })
    {
        RenderThreads threads (numWorkers);

        for (const auto numTasks : { 0, 1, 2, 7, 100 })
        {
            SCOPED_TRACE (std::to_string (numWorkers) + " workers, " + std::to_string (numTasks) + " tasks");
            std::vector<std::atomic<int>> runs ((size_t) numTasks);
            threads.run (numTasks, [&] (int task) { ++runs[(size_t) task]; });

            for (const auto& count : runs)
                EXPECT_EQ (count.load(), 1);
        }
    }
}

TEST (RenderThreads, RunsFromSeveralThreadsAtOnceAndFromInsideATask)
{
    RenderThreads threads (3);
    constexpr int numCallers = 4, numTasks = 64, rounds = 50;
    std::vector<std::vector<int>> sums (numCallers, std::vector<int> (numTasks, 0));
    std::vector<std::thread> callers;

    for (int c = 0; c < numCallers; ++c)
    {
        callers.emplace_back (
            [&threads, &sums, c]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    // Each task adds to its own slot: a task run twice, or a run that returned early, shows.
                    threads.run (numTasks, [&sums, c] (int task) { sums[(size_t) c][(size_t) task] += 1; });
                }
            });
    }

    for (auto& caller : callers)
        caller.join();

    for (const auto& callerSums : sums)
        for (const auto sum : callerSums)
            EXPECT_EQ (sum, rounds);

    std::atomic<int> inner { 0 };
    threads.run (8, [&] (int) { threads.run (8, [&] (int) { ++inner; }); });
    EXPECT_EQ (inner.load(), 64);
}

TEST (InstructionSets, AChosenSetNeverExceedsWhatTheCpuRuns)
{
    const auto best = bestInstructionSet();

    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2 })
    {
        useInstructionSet (set);
        EXPECT_EQ (currentInstructionSet(), (int) set <= (int) best ? set : best);
    }

    useInstructionSet (best);
    EXPECT_EQ (currentInstructionSet(), best);
}

TEST (RenderThreads, RendersOnSeveralThreadsAtOnceGiveTheSameSamples)
{
    // A short word, so that the test stays quick under ThreadSanitizer; both modes. The renders
    // must give the samples of a render of the portable form on one thread.
    juce::AudioBuffer<float> word (2, 2000);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < word.getNumSamples(); ++i)
            word.setSample (channel, i, std::sin (0.05f * (float) i * (float) (channel + 1)) * 0.5f);

    for (const int mode : { RiserMode::reverb, RiserMode::delay })
    {
        const auto settings = toned (
            withTempo (riser (mode, RiserCharacter::chorus, true, 4), 140.0, RiserGrid::thirtySecond));

        const auto alone = [&]
        {
            const renderforms::UsingForm chosen (renderforms::reference());
            return renderRiser (word, 48000.0, settings);
        }();

        // Every render cuts its loops and its repeats into small pieces that the pool's workers
        // share out among all three.
        const renderforms::UsingForm chosen ({ bestInstructionSet(), { true, 64 }, "small pieces on the pool" });
        std::vector<juce::AudioBuffer<float>> results (3);
        std::vector<std::thread> renders;

        for (auto& result : results)
            renders.emplace_back ([&] { result = renderRiser (word, 48000.0, settings); });

        for (auto& render : renders)
            render.join();

        for (const auto& result : results)
        {
            ASSERT_EQ (result.getNumSamples(), alone.getNumSamples());

            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (std::memcmp (result.getReadPointer (channel), alone.getReadPointer (channel),
                                        sizeof (float) * (size_t) alone.getNumSamples()),
                           0)
                    << "mode " << mode;
        }
    }
}

TEST (RenderThreads, ReverbRendersAtSeveralRatesAtOnceGiveTheSamplesOfRendersAlone)
{
    // Renders at three rates at once keep replacing each other's cached modulation, so each computes
    // its own on the pool while the others run. Two chunks of modulation each, and a short word, so
    // that the test stays quick under ThreadSanitizer.
    juce::AudioBuffer<float> word (2, 2000);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < word.getNumSamples(); ++i)
            word.setSample (channel, i, std::sin (0.03f * (float) i * (float) (channel + 2)) * 0.5f);

    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const RiserSettings settings;
    std::vector<juce::AudioBuffer<float>> alone;

    for (const auto rate : rates)
        alone.push_back (renderReverb (word, rate, 40000, settings));

    std::vector<std::vector<juce::AudioBuffer<float>>> results (std::size (rates));
    std::vector<std::thread> renders;

    for (size_t r = 0; r < std::size (rates); ++r)
        renders.emplace_back (
            [&, r]
            {
                for (int round = 0; round < 3; ++round)
                    results[r].push_back (renderReverb (word, rates[r], 40000, settings));
            });

    for (auto& render : renders)
        render.join();

    for (size_t r = 0; r < std::size (rates); ++r)
    {
        for (const auto& result : results[r])
        {
            ASSERT_EQ (result.getNumSamples(), alone[r].getNumSamples());

            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (std::memcmp (result.getReadPointer (channel), alone[r].getReadPointer (channel),
                                        sizeof (float) * (size_t) result.getNumSamples()),
                           0)
                    << rates[r] << " Hz";
        }
    }
}
