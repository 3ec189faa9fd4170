#pragma once

#include <juce_core/juce_core.h>

/** True for an existing regular file (after symlinks). A FIFO or a device also "exists as a file"
    for JUCE, and opening one to read it can block forever. */
bool isRegularFile (const juce::File& file);
