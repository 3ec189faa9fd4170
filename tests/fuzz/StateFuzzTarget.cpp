#include "FuzzTarget.h"

#include "SavedStateCheck.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
    /** The processor lives for the whole run, as in a host that loads project after project. */
    struct FuzzedProcessor
    {
        FuzzedProcessor() { processor.prepareToPlay (48000.0, 256); }

        juce::ScopedJuceInitialiser_GUI juce;
        CaldervaneProcessor processor;
    };

    CaldervaneProcessor& fuzzedProcessor()
    {
        static FuzzedProcessor fuzzed;
        return fuzzed.processor;
    }

    /** A riser of at most about 20 s at 48 kHz renders in a second or two under the sanitizers;
        the longest build-ups at the highest word rates take half a minute and would pass for a
        hang. The renderer's own tests and benchmark cover them. */
    bool isQuickToRender (const CaldervaneProcessor& processor)
    {
        constexpr double maxRiserSamples = 1.0e6;
        const auto settings = processor.getRenderSettings();
        const auto buildSamples = stepSeconds (settings) * settings.count * processor.sourceSampleRate;
        return buildSamples + processor.source.getNumSamples() <= maxRiserSamples;
    }

    [[noreturn]] void fail (const juce::String& fault)
    {
        std::fprintf (stderr, "state fuzz fault: %s\n", fault.toRawUTF8());
        std::abort();
    }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& processor = fuzzedProcessor();

    // On the message thread the word comes back before setStateInformation returns; the timer
    // then renders it, as the next tick would.
    processor.setStateInformation (data, (int) size);

    if (isQuickToRender (processor))
        processor.timerCallback();

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (const auto fault = statecheck::parameterFault (processor); fault.isNotEmpty())
        fail (fault);

    if (const auto fault = statecheck::savedStateFault (saved, processor); fault.isNotEmpty())
        fail (fault);

    return 0;
}
