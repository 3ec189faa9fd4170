#include "../ThrowawayHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor is a timer, a change broadcaster and an async updater: they need a message
// manager, but no message loop runs, so the tests call the timer themselves.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ThrowawayHome home;
    return RUN_ALL_TESTS();
}
