#pragma once

#include "CaldervaneProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

/** A headless host for the processor: a play head, blocks cut from a longer signal, parameter
    writes as a host makes them. Everything is deterministic. */
namespace proctest
{
    constexpr float notANumberF = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinityF = std::numeric_limits<float>::infinity();
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    /** Reports a fixed tempo, a position without tempo, or no position at all. */
    class FixedPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            PositionInfo info;

            if (bpm.has_value())
                info.setBpm (*bpm);

            return info;
        }

        std::optional<double> bpm;
        bool hasPosition = true;
    };

    /** A processor in a host whose play head reports bpm (or no tempo), prepared at a rate. */
    struct HostedProcessor
    {
        HostedProcessor (std::optional<double> bpm, double sampleRate, int blockSize)
        {
            head.bpm = bpm;
            processor.setPlayHead (&head);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        FixedPlayHead head;  // declared first: it outlives the processor that points at it
        CaldervaneProcessor processor;
    };

    inline void processBlock (CaldervaneProcessor& processor, juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    /** One block of the given size, every sample of every channel set to value. */
    inline void processConstant (CaldervaneProcessor& processor, int numSamples, float value = 0.0f,
                                 int numChannels = 2)
    {
        juce::AudioBuffer<float> block (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), value, numSamples);

        processBlock (processor, block);
    }

    /** Runs the signal through the processor in blocks whose sizes cycle through blockSizes and
        returns what came out: the input with the preview added. */
    inline juce::AudioBuffer<float> runInBlocks (CaldervaneProcessor& processor, const juce::AudioBuffer<float>& input,
                                                 const std::vector<int>& blockSizes)
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
        size_t next = 0;

        for (int start = 0; start < input.getNumSamples();)
        {
            const auto size = std::min (blockSizes[next++ % blockSizes.size()], input.getNumSamples() - start);
            juce::AudioBuffer<float> block (input.getNumChannels(), size);

            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                block.copyFrom (channel, 0, input, channel, start, size);

            processBlock (processor, block);

            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                output.copyFrom (channel, start, block, channel, 0, size);

            start += size;
        }

        return output;
    }

    inline juce::AudioBuffer<float> runInBlocks (CaldervaneProcessor& processor, const juce::AudioBuffer<float>& input,
                                                 int blockSize)
    {
        return runInBlocks (processor, input, std::vector<int> { blockSize });
    }

    /** numChannels x numSamples filled by value (channel, index). */
    inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples,
                                                const std::function<float (int, int)>& value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, value (channel, i));

        return buffer;
    }

    inline std::shared_ptr<juce::AudioBuffer<float>> makeShared (juce::AudioBuffer<float> buffer)
    {
        return std::make_shared<juce::AudioBuffer<float>> (std::move (buffer));
    }

    /** A riser-like test preview whose samples all differ, so that a wrong read index shows. */
    inline std::shared_ptr<juce::AudioBuffer<float>> makePreview (int numSamples, float scale = 1.0f)
    {
        return makeShared (makeSignal (2, numSamples,
                                       [scale] (int channel, int i)
                                       {
                                           return scale
                                                  * (channel == 0 ? 0.25f * std::sin (0.013f * (float) i)
                                                                        + 0.0001f * (float) (i % 97)
                                                                  : -0.2f * std::cos (0.007f * (float) i) + 0.3f);
                                       }));
    }

    /** Sets a parameter to a value in its own range, as a host or the editor does. */
    inline void setParameter (CaldervaneProcessor& processor, const juce::String& parameterID, float value)
    {
        auto* parameter = processor.apvts.getParameter (parameterID);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline void setNormalised (CaldervaneProcessor& processor, const juce::String& parameterID, float normalised)
    {
        processor.apvts.getParameter (parameterID)->setValueNotifyingHost (normalised);
    }

    inline float rawValue (CaldervaneProcessor& processor, const juce::String& parameterID)
    {
        return processor.apvts.getRawParameterValue (parameterID)->load();
    }

    /** Runs one timer tick of the processor; the number of renders it made. */
    inline int rendersOfTick (CaldervaneProcessor& processor)
    {
        const auto before = processor.renderCounter;
        processor.timerCallback();
        return processor.renderCounter - before;
    }
}  // namespace proctest
