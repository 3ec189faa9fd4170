#include "FuzzTarget.h"

#include <juce_core/juce_core.h>

#include <cstdio>

// Replays inputs that once found a fault, through the fuzz target's own checks, in an ordinary
// build: every file in the folders (or the files) named on the command line.
int main (int argc, char** argv)
{
    int numReplayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File given (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        auto inputs = given.isDirectory() ? given.findChildFiles (juce::File::findFiles, true)
                                          : juce::Array<juce::File> { given };
        inputs.sort();

        for (const auto& input : inputs)
        {
            juce::MemoryBlock bytes;

            if (! input.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
                return 1;
            }

            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++numReplayed;
        }
    }

    std::printf ("replayed %d inputs\n", numReplayed);
    return 0;
}
