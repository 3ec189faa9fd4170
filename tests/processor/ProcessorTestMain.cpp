#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The processor is a timer, a change broadcaster and an async updater: they need a message
// manager, but no message loop runs, so the tests call the timer themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // Exports go to the documents folder under HOME: a throwaway one keeps the user's clean.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
