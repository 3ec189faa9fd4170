#include "RiserFileName.h"

namespace
{
    /** A word name comes from a file or a host: control characters would end up in a file name. */
    juce::String withoutControlCharacters (const juce::String& text)
    {
        juce::String kept;

        for (auto c : text)
            if (c >= 0x20 && ! (c >= 0x7f && c <= 0x9f))
                kept += c;

        return kept;
    }

    /** Linux takes 255 bytes per name; the stamp, the tag and the extension need the rest. */
    juce::String withinUtf8Bytes (const juce::String& text, size_t maxBytes)
    {
        juce::String kept;
        size_t bytes = 0;

        for (auto c : text)
        {
            bytes += juce::CharPointer_UTF8::getBytesRequiredFor (c);

            if (bytes > maxBytes)
                break;

            kept += c;
        }

        return kept;
    }
}  // namespace

juce::String riserFileBase (const juce::String& sourceName, const juce::String& description)
{
    const auto joined = withoutControlCharacters (sourceName + " riser " + description.replace ("/", "-"));
    auto base = juce::File::createLegalFileName (joined).substring (0, 120).trim();

    // A leading dot would hide the file.
    while (base.startsWithChar ('.'))
        base = base.substring (1).trimStart();

    return withinUtf8Bytes (base, 200).trimEnd();
}

juce::String riserFileTag (int tag)
{
    return juce::String::toHexString (tag).paddedLeft ('0', 4);
}
