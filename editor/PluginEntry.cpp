#include "CaldervaneEditor.h"

// The plug-in's own code joins its layers here: the processor knows nothing of its window.

juce::AudioProcessorEditor* CaldervaneProcessor::createEditor()
{
    return new CaldervaneEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CaldervaneProcessor();
}
