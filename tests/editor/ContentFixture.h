#pragma once

#include "CaldervaneContent.h"
#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

/** A processor and the window's content built on it, as a host would hold them. */
struct ContentTest : testing::Test
{
    CaldervaneProcessor processor;  // declared first: the content never outlives it
    CaldervaneContent content { processor };
};

/** Records every area that a component asks to repaint while it is attached to it. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    RepaintRecorder (juce::Component& componentToWatch, std::vector<juce::Rectangle<int>>& areasToFill)
        : component (componentToWatch),
          areas (areasToFill)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    /** The areas that repaints of the visible component asked for while work ran. */
    static std::vector<juce::Rectangle<int>> during (juce::Component& component, const std::function<void()>& work)
    {
        std::vector<juce::Rectangle<int>> areas;
        const auto wasVisible = component.isVisible();
        component.setVisible (true);
        component.setCachedComponentImage (new RepaintRecorder (component, areas));
        areas.clear();  // attaching it asked for a repaint of its own
        work();
        component.setCachedComponentImage (nullptr);
        component.setVisible (wasVisible);
        return areas;
    }

private:
    juce::Component& component;
    std::vector<juce::Rectangle<int>>& areas;
};

/** The largest difference between the colours' red, green and blue channels, alpha aside. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}
