#pragma once

#include <juce_core/juce_core.h>

/** The first part of an exported riser's file name: the word's name, " riser " and the render's
    description, made safe as one file name on every system and at most 200 UTF-8 bytes long. */
juce::String riserFileBase (const juce::String& sourceName, const juce::String& description);

/** Four lower-case hexadecimal digits of tag (0 to 65535), padded with "0". */
juce::String riserFileTag (int tag);
