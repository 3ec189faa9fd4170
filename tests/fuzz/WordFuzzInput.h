#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A word-file fuzz input: its first byte picks the file's extension among those of the formats,
    the rest is the file. */
namespace wordfuzz
{
    inline juce::StringArray extensions (juce::AudioFormatManager& formats)
    {
        juce::StringArray all;

        for (auto* format : formats)
            all.addArray (format->getFileExtensions());

        return all;
    }
}  // namespace wordfuzz
