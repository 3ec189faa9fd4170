#pragma once

#include <juce_core/juce_core.h>

/** One restore, carried from setStateInformation on the host's thread to the message thread. */
struct PendingRestore
{
    juce::String sourcePath;
    juce::String name;
    juce::MemoryBlock flac;  // only a block within the size limit
    double rate = 0.0;
    float gain = 1.0f;
    bool gainAsStored = false;  // "gain" was there and is applied as it stands
    int wordStart = 0;
    bool hasWordStart = false;
    int stateSerial = 0;  // which loaded state this restores
};
