#pragma once

#include "CaldervaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The word source: its waveform with the onsets, the word region and the word-start line under
    a one-line status, or a hint without a source. Audio files are dropped or browsed in here,
    and a click on the waveform places the word start. */
class SourceStrip : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    /** A millisecond counter that only moves forward: what the strip times its failure text by. */
    using MillisecondClock = std::function<juce::uint32()>;

    explicit SourceStrip (CaldervaneProcessor& processorToShow,
                          MillisecondClock clockToUse = juce::Time::getMillisecondCounter);
    ~SourceStrip() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Opens the file chooser; the chosen file becomes the word source. */
    void browse();

    /** Makes the file the word source, or shows why it could not for a few seconds. */
    void loadFile (const juce::File& file);

    /** True when the path's extension is one of the readable audio formats. */
    bool isSupportedFile (const juce::String& path) const;

    /** Clears a failure text whose time is up. */
    void expireMessage();

private:
    CaldervaneProcessor& processor;
    const MillisecondClock clock;
    bool dragHover = false;
    juce::String statusMessage;
    juce::uint32 statusExpiry = 0;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceStrip)
};
