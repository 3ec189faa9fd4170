#pragma once

#include "CaldervaneProcessor.h"
#include "SavedStateKeys.h"
#include "ValueTreeStreamCheck.h"

#include <cmath>

/** Checks shared by the state tests and the fuzzer, whose oracle they are. Each returns what is
    wrong, or an empty string. */
namespace statecheck
{
    /** Every parameter of the processor holds a finite value within its range. */
    inline juce::String parameterFault (const CaldervaneProcessor& processor)
    {
        for (const auto& id : ParamIDs::all)
        {
            const auto value = processor.apvts.getRawParameterValue (id)->load();
            const auto range = processor.apvts.getParameterRange (id);

            if (! std::isfinite (value) || value < range.start || value > range.end)
                return "the parameter " + id + " is " + juce::String (value);
        }

        return {};
    }

    /** The child that JUCE's parameter tree takes a parameter's value from: the last child of the
        root whose "id" names it. */
    inline juce::ValueTree parameterChild (const juce::ValueTree& root, const juce::String& id)
    {
        for (int i = root.getNumChildren(); --i >= 0;)
            if (root.getChild (i)[SavedStateKeys::parameterID].toString() == id)
                return root.getChild (i);

        return {};
    }

    /** A block from the processor's getStateInformation that a host can keep: a readable
        "CALDERVANE" tree from which every parameter restores the processor's current value,
        through a finite saved value or, where none was saved, its default (JUCE's parameter
        tree writes no value for a parameter that a load left unchanged). Children that a loaded
        state brought along are carried, not faults, even when a parameter reads from one. */
    inline juce::String savedStateFault (const juce::MemoryBlock& state, const CaldervaneProcessor& processor)
    {
        if (! isReadableValueTreeStream (state.getData(), state.getSize()))
            return "the saved block is not a readable tree";

        const auto root = juce::ValueTree::readFromData (state.getData(), state.getSize());

        if (! root.hasType (CaldervaneProcessor::stateType))
            return "the saved root is " + root.getType().toString();

        for (const auto& id : ParamIDs::all)
        {
            const auto* parameter = processor.apvts.getParameter (id);
            const auto child = parameterChild (root, id);
            auto restored = parameter->convertFrom0to1 (parameter->getDefaultValue());

            if (child.hasProperty (SavedStateKeys::parameterValue))
            {
                const auto saved = (double) child[SavedStateKeys::parameterValue];

                if (! std::isfinite (saved))
                    return "the saved value of " + id + " is " + child[SavedStateKeys::parameterValue].toString();

                restored = parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) saved));
            }

            const auto current = processor.apvts.getRawParameterValue (id)->load();
            const auto& range = parameter->getNormalisableRange();

            if (std::abs (restored - current) > 1.0e-4f * (range.end - range.start))
                return "the saved state restores " + id + " as " + juce::String (restored) + ", not "
                       + juce::String (current);
        }

        return {};
    }
}  // namespace statecheck
