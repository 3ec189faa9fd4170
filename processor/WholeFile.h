#pragma once

#include <juce_core/juce_core.h>

/** Writes bytes as the whole content of a file that does not exist yet, through a 32768-byte
    buffered stream, and syncs it to disk. True only when every byte is known to be in the file;
    on false the file may be partly written and is the caller's to delete. */
bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes);
