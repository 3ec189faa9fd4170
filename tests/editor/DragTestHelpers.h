#pragma once

#include "EditorTestHelpers.h"

#include <initializer_list>

/** Pixels and gestures for the parts that drag files out of the window. */
namespace edittest
{
    /** The pixel that the colours make when each is filled over the last, from transparent: what a
        fully covered pixel of a painted image holds, rounding included. */
    inline juce::Colour layeredPixel (std::initializer_list<juce::Colour> layers)
    {
        const auto image = paintedImage (1, 1, [&layers] (juce::Graphics& g)
        {
            for (auto colour : layers)
            {
                g.setColour (colour);
                g.fillRect (0, 0, 1, 1);
            }
        });

        return image.getPixelAt (0, 0);
    }

    /** True when both images hold the same pixels inside the area. */
    inline bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return samePixels (a.getClippedImage (area), b.getClippedImage (area));
    }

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
        Press (juce::Component& target, juce::Point<float> at) : component (target), start (at)
        {
            component.mouseDown (mouseEvent (component, start, start));
        }

        void dragBy (float dx, float dy)
        {
            component.mouseDrag (mouseEvent (component, start.translated (dx, dy), start,
                                             juce::ModifierKeys::leftButtonModifier, true));
        }

        void release() { component.mouseUp (mouseEvent (component, start, start)); }

        juce::Component& component;
        const juce::Point<float> start;
    };
} // namespace edittest
