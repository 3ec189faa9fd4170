#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points HOME at a fresh temporary folder for the life of the object, so that exports to the
    documents folder under it never touch the user's own. */
struct ThrowawayHome
{
    ThrowawayHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ThrowawayHome() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("home");
};
