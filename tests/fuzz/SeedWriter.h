#pragma once

#include <juce_events/juce_events.h>

#include <cstdio>

/** The main of a fuzzer's seed writer: makes the folder named on the command line and has
    writeSeeds fill it; 0 when it did. */
inline int runSeedWriter (int argc, char** argv, bool (*writeSeeds) (const juce::File&))
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory() || ! writeSeeds (folder))
    {
        std::fprintf (stderr, "could not write the seeds into %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
