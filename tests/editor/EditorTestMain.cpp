#include "../ThrowawayHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Components are painted into images: JUCE's GUI is initialised, but no window or display is
// needed. Drags out of the window export into the documents folder of a throwaway HOME.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ThrowawayHome home;
    return RUN_ALL_TESTS();
}
