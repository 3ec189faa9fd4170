#include "CaldervaneProcessor.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <iostream>

// Loads the audio file given on the command line as the word and leaves the processor's state
// where the Standalone program restores it from when it starts: the "filterState" of its
// settings file under $HOME, at the location JUCE's standalone shell works out for itself.
namespace
{
    juce::PropertiesFile::Options standaloneSettingsOptions()
    {
        // The shell's own options, so that JUCE finds the same file for both programs.
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        return options;
    }

    int writeSettings (const juce::File& word)
    {
        CaldervaneProcessor processor;

        if (! processor.loadSourceFile (word, true))
        {
            std::cerr << "the processor cannot read " << word.getFullPathName() << "\n";
            return 1;
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        juce::PropertiesFile settings (standaloneSettingsOptions());
        settings.setValue ("filterState", state.toBase64Encoding());

        if (! settings.save())
        {
            std::cerr << "cannot write " << settings.getFile().getFullPathName() << "\n";
            return 1;
        }

        std::cout << settings.getFile().getFullPathName() << "\n";
        return 0;
    }
}  // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " WORD_FILE\n";
        return 2;
    }

    // The processor is a timer and a change broadcaster: it needs a message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    return writeSettings (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));
}
