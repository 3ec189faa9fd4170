#include "FuzzTarget.h"
#include "WordFuzzInput.h"

#include "CaldervaneProcessor.h"
#include "SampleCounts.h"
#include "SavedStateKeys.h"
#include "WordRates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Keys = SavedStateKeys;

namespace
{
    /** The processor lives for the whole run, as in a session in which file after file is dropped,
        and its word files go into a folder of their own. */
    struct FuzzedProcessor
    {
        FuzzedProcessor() { folder.createDirectory(); }
        ~FuzzedProcessor() { folder.deleteRecursively(); }

        juce::ScopedJuceInitialiser_GUI juce;
        CaldervaneProcessor processor;
        juce::File folder = juce::File::createTempFile ("word-fuzz");
    };

    FuzzedProcessor& fuzzed()
    {
        static FuzzedProcessor instance;
        return instance;
    }

    [[noreturn]] void fail (const juce::String& fault)
    {
        std::fprintf (stderr, "word fuzz fault: %s\n", fault.toRawUTF8());
        std::abort();
    }

    /** What is wrong with the processor's word after a load that took the file, or nothing. */
    juce::String takenWordFault (const CaldervaneProcessor& processor, const juce::File& file)
    {
        const auto& source = processor.source;

        if (source.getNumChannels() != 2 || source.getNumSamples() < 256)
            return "a word of " + juce::String (source.getNumChannels()) + " channels and "
                   + juce::String (source.getNumSamples()) + " samples";

        if (! isUsableWordRate (processor.sourceSampleRate)
            || source.getNumSamples() > toSampleCount (processor.sourceSampleRate * 600.0))
            return "a word of " + juce::String (source.getNumSamples()) + " samples at "
                   + juce::String (processor.sourceSampleRate) + " Hz";

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < source.getNumSamples(); ++i)
                if (! std::isfinite (source.getSample (channel, i)))
                    return "a sample that is not finite";

        if (processor.apvts.state[Keys::sourcePath].toString() != file.getFullPathName())
            return "the state names " + processor.apvts.state[Keys::sourcePath].toString();

        return {};
    }

    /** An uncompressed file holds at least a byte for every frame: a word longer than that was
        made up after the file's real end. */
    juce::String lengthFault (CaldervaneProcessor& processor, const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (processor.formatManager.createReaderFor (file));
        const auto uncompressed = reader != nullptr
                                  && (reader->getFormatName() == "WAV file" || reader->getFormatName() == "AIFF file");

        if (uncompressed && processor.source.getNumSamples() > file.getSize())
            return "a word of " + juce::String (processor.source.getNumSamples()) + " samples from "
                   + juce::String (file.getSize()) + " bytes";

        return {};
    }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& processor = fuzzed().processor;
    const auto extensions = wordfuzz::extensions (processor.formatManager);
    const auto file = fuzzed().folder.getChildFile ("word" + extensions[data[0] % extensions.size()]);

    if (! file.replaceWithData (data + 1, size - 1))
        fail ("cannot write " + file.getFullPathName());

    const auto samplesBefore = processor.source.getNumSamples();
    const auto nameBefore = processor.sourceName;

    if (processor.loadSourceFile (file, true))
    {
        if (const auto fault = takenWordFault (processor, file); fault.isNotEmpty())
            fail (fault);

        if (const auto fault = lengthFault (processor, file); fault.isNotEmpty())
            fail (fault);
    }
    else if (processor.source.getNumSamples() != samplesBefore || processor.sourceName != nameBefore)
    {
        fail ("a refused file changed the word");
    }

    file.deleteFile();
    return 0;
}
