#include "SeedWriter.h"
#include "TestAudioFiles.h"

// Writes real saved states into the folder given on the command line, as the fuzzer's seeds: no
// word, loaded words with their FLAC, a loud word with other parameters, a captured word, and a
// word over 10 s that only its path keeps. Nothing binary is kept in the repository.
namespace
{
    constexpr double wordRate = 16000.0;  // low, so that the seeds' FLAC blocks stay small

    /** The state after the next timer tick, which takes a captured word and renders. */
    bool writeState (CaldervaneProcessor& processor, const juce::File& folder, const char* name)
    {
        processor.timerCallback();
        const auto state = proctest::savedState (processor);
        return folder.getChildFile (name).replaceWithData (state.getData(), state.getSize());
    }

    bool loadWord (CaldervaneProcessor& processor, const proctest::TempFolder& words, const char* name,
                   const juce::AudioBuffer<float>& word)
    {
        const auto file = words.file (name);
        return proctest::writeAudioFile (file, word, wordRate) && processor.loadSourceFile (file, true);
    }

    bool writeSeeds (const juce::File& folder)
    {
        const proctest::TempFolder words;
        bool written = true;

        {
            CaldervaneProcessor processor;
            written = writeState (processor, folder, "no-word.state") && written;
        }

        {
            CaldervaneProcessor processor;
            written = loadWord (processor, words, "word.wav", proctest::burstWord (wordRate, 0.5, { 0.05, 0.3 }))
                      && writeState (processor, folder, "word.state") && written;
        }

        {
            CaldervaneProcessor processor;
            written = loadWord (processor, words, "loud.wav",
                                proctest::burstWord (wordRate, 0.4, { 0.02, 0.2 }, 2, 4.0f))
                      && written;

            const std::pair<juce::String, float> settings[] {
                { ParamIDs::mode, 1.0f },  { ParamIDs::count, 16.0f },    { ParamIDs::grid, 3.0f },
                { ParamIDs::dot, 1.0f },   { ParamIDs::character, 4.0f }, { ParamIDs::sync, 0.0f },
                { ParamIDs::bpm, 200.0f }, { ParamIDs::word, 1.0f },      { ParamIDs::level, -12.0f },
            };

            for (const auto& [id, value] : settings)
                proctest::setParameter (processor, id, value);

            written = writeState (processor, folder, "loud-word-delay.state") && written;
        }

        {
            proctest::HostedProcessor hosted (std::nullopt, wordRate, 256);
            hosted.processor.setArmed (true);
            proctest::processConstant (hosted.processor, 256);
            proctest::runInBlocks (hosted.processor, proctest::burstWord (wordRate, 0.8, { 0.02 }), 256);
            written = writeState (hosted.processor, folder, "captured-word.state")
                      && hosted.processor.source.getNumSamples() > 0 && written;
        }

        {
            // The word's file is gone once the seeds exist, so the fuzzer never reads it again.
            CaldervaneProcessor processor;
            written = loadWord (processor, words, "long.wav", proctest::burstWord (wordRate, 10.5, { 0.5, 5.0 }))
                      && writeState (processor, folder, "long-word.state") && written;
        }

        return written;
    }
}  // namespace

int main (int argc, char** argv)
{
    return runSeedWriter (argc, argv, writeSeeds);
}
