#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// This thread is the host's message thread: JUCE's VST3 hosting makes its set-up, state and
// parameter text calls on it. The plug-in keeps its own message thread inside its library.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
