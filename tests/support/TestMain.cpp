#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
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
}

// JUCE's message manager is set up, but no message loop runs: the processor's timer, change
// broadcaster and async updater are driven by the tests themselves, components are painted into
// images without a display, and for the host tests this thread is the host's message thread, the
// one JUCE's VST3 hosting makes its set-up, state and parameter text calls on. Whatever is
// exported into the documents folder lands under a throwaway HOME.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ThrowawayHome home;
    return RUN_ALL_TESTS();
}
