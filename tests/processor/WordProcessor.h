#pragma once

#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

/** A processor that takes its words from files written at test time, for the tests of the word
    source and of the renders it schedules. */
namespace proctest
{
    constexpr double rate = 44100.0;  // the rate words are written at unless a test says otherwise

    /** Three bursts in half a second: a small word with onsets where they were put. */
    inline juce::AudioBuffer<float> smallWord (double sampleRate = rate)
    {
        return burstWord (sampleRate, 0.5, { 0.05, 0.2, 0.35 });
    }

    inline std::vector<Onset> onsetsAt (std::initializer_list<int> list)
    {
        std::vector<Onset> result;

        for (auto position : list)
            result.push_back ({ position });

        return result;
    }

    /** A processor with a temp folder for its word files and a counter of its change messages. */
    struct WordProcessor
    {
        /** Writes the word into the temp folder (32-bit float for .wav, so samples come back exact). */
        juce::File write (const juce::String& fileName, const juce::AudioBuffer<float>& word, double sampleRate = rate,
                          int bitsPerSample = 32)
        {
            const auto file = folder.file (fileName);
            EXPECT_TRUE (writeAudioFile (file, word, sampleRate, bitsPerSample)) << fileName;
            return file;
        }

        bool load (const juce::String& fileName, const juce::AudioBuffer<float>& word, double sampleRate = rate)
        {
            return processor.loadSourceFile (write (fileName, word, sampleRate), true);
        }

        /** One timer tick; the number of renders it made. */
        int tick() { return rendersOfTick (processor); }

        /** A source placed directly, without a file: exact onsets for the word-start tests. */
        void placeSource (int numSamples, std::initializer_list<int> onsetPositions, double sampleRate = rate)
        {
            processor.source = makeSignal (2, numSamples, [] (int, int) { return 0.0f; });
            processor.sourceSampleRate = sampleRate;
            processor.onsets = onsetsAt (onsetPositions);
        }

        juce::var property (const juce::Identifier& name) const { return processor.apvts.state.getProperty (name); }

        float wordLength() { return rawValue (processor, ParamIDs::wordLen); }

        TempFolder folder;
        CaldervaneProcessor processor;
        ChangeCounter changes { processor };
    };
}  // namespace proctest
