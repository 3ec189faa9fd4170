#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Components are painted into images: JUCE's GUI is initialised, but no window or display is
// needed.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
