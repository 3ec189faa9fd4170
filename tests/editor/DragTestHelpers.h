#pragma once

#include "EditorTestHelpers.h"

/** Exports and gestures for the parts that drag files out of the window. */
namespace edittest
{
    /** Where the processor writes the risers that are dragged out. */
    inline juce::File exportFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Caldervane")
            .getChildFile ("Risers");
    }

    inline int exportedFiles()
    {
        return exportFolder().findChildFiles (juce::File::findFiles, false, "*.wav").size();
    }

    inline void removeExportedFiles()
    {
        for (const auto& file : exportFolder().findChildFiles (juce::File::findFiles, false, "*.wav"))
            file.deleteFile();
    }

    /** One press of the main mouse button on a component, as JUCE delivers it: down, drags, up. */
    struct Press
    {
        Press (juce::Component& target, juce::Point<float> at)
            : component (target),
              start (at)
        {
            component.mouseDown (mouseEvent (component, start, start));
        }

        void dragBy (float dx, float dy)
        {
            component.mouseDrag (
                mouseEvent (component, start.translated (dx, dy), start, juce::ModifierKeys::leftButtonModifier, true));
        }

        void release() { component.mouseUp (mouseEvent (component, start, start)); }

        juce::Component& component;
        const juce::Point<float> start;
    };
}  // namespace edittest
