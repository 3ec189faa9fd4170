#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Deep states for the reader's nesting bound. */
namespace proctest
{
    /** tree with a chain of numLevels trees below it, each the only child of the one before. */
    inline juce::ValueTree withChain (juce::ValueTree tree, int numLevels)
    {
        for (auto parent = tree; --numLevels >= 0;)
        {
            juce::ValueTree child ("CHAIN");
            parent.appendChild (child, nullptr);
            parent = child;
        }

        return tree;
    }

    /** numArrays arrays, each the only item of the one around it. */
    inline juce::var nestedArrays (int numArrays)
    {
        juce::var value (juce::Array<juce::var> { 1 });

        while (--numArrays > 0)
            value = juce::Array<juce::var> { value };

        return value;
    }
}  // namespace proctest
